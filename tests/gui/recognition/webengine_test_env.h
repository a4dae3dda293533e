#pragma once
// Window tests that start Qt WebEngine: offscreen, as root in a container, no network beyond
// loopback. Use PICTAVO_WEBENGINE_TEST_MAIN(TestClass) instead of QTEST_MAIN; it sets up the
// environment before the application object exists (WebEngine reads it only then):
//   QT_QPA_PLATFORM=offscreen, QTWEBENGINE_DISABLE_SANDBOX=1 and QTWEBENGINE_CHROMIUM_FLAGS with
//   --no-sandbox --disable-gpu --disable-gpu-compositing and Chromium's background traffic off
//   (--disable-background-networking --disable-component-update --disable-domain-reliability
//   --disable-sync --no-first-run --disable-breakpad).
// *.localhost names (the demo site's hosts) resolve to 127.0.0.1 inside Chromium without help.
// Link the test with pictavo_gui_recognition.

#include "recognition/webengine_environment.h"

#include <QApplication>
#include <QtTest>

namespace pictavo {

inline void PrepareWebEngineTestEnvironment()
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  WebEngineEnvironmentOptions options;
  options.noGpu = true;
  options.forceNoSandbox = true;
  PrepareWebEngineEnvironment(options);
}

} // namespace pictavo

#define PICTAVO_WEBENGINE_TEST_MAIN(TestObject)                                                              \
  int main(int argc, char *argv[])                                                                           \
  {                                                                                                          \
    pictavo::PrepareWebEngineTestEnvironment();                                                              \
    QApplication app(argc, argv);                                                                            \
    TestObject tc;                                                                                           \
    QTEST_SET_MAIN_SOURCE_PATH                                                                               \
    return QTest::qExec(&tc, argc, argv);                                                                    \
  }
