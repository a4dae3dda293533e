#pragma once
// What Qt WebEngine needs before the application object exists: Chromium's command-line flags.
// Call PrepareWebEngineEnvironment() first thing in main(), before QApplication is constructed.
//
// - As root (containers, CI) Chromium's sandbox cannot start, so it is switched off then.
// - Chromium's own background traffic (component updates, safe browsing lists, domain reliability
//   reports, field-trial downloads) is switched off: the browser only talks to the sites the user
//   opens. Names under .localhost already resolve to 127.0.0.1 inside Chromium, which the demo
//   site relies on.
// - noGpu: software rendering only (the offscreen platform and machines without a GPU).
//
// Flags the user set in QTWEBENGINE_CHROMIUM_FLAGS are kept; ours are added in front of them.

#include <QByteArray>

namespace pictavo {

struct WebEngineEnvironmentOptions {
  bool noGpu = false;          // --disable-gpu: offscreen tests, headless machines
  bool forceNoSandbox = false; // off even when not root
};

// The flags PrepareWebEngineEnvironment adds (without the user's own).
QByteArray WebEngineChromiumFlags(const WebEngineEnvironmentOptions &options);

// Sets QTWEBENGINE_CHROMIUM_FLAGS and, when the sandbox must be off, QTWEBENGINE_DISABLE_SANDBOX.
void PrepareWebEngineEnvironment(const WebEngineEnvironmentOptions &options = {});

} // namespace pictavo
