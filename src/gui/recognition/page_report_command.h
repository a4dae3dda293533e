#pragma once
// The window's side of the page report: the question, the report sent without freezing the
// window, and the answer for the user.

#include "net/page_report.h"

#include <atomic>
#include <functional>

namespace pictavo {

// Asks the question of bSubmitPage1 (fromListing false) or bSubmitPage2 (true); on Yes takes the
// report from makeReport at that moment and posts it to servicesPrefix on a helper thread while the
// window keeps serving its events, then shows "Thank you!" or "Page url could not be submitted".
// abort (the program's closing) stops the transfer. Gives whether the report was sent.
bool RunPageReport(bool fromListing, const std::function<PageReport()> &makeReport,
                   const QString &servicesPrefix, const std::atomic<bool> *abort);

} // namespace pictavo
