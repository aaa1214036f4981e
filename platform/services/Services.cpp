/*
 * Supplies the default answer for clients without a score server, the scheme check in front of
 * every opened link, and the recording done by the desktop devices. A link passes from openUrl
 * through allowedLink to the virtual openCheckedUrl, where the desktop device logs it before
 * calling its system hook.
 */
#include "platform/services/Services.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/io/PrintableText.h"

namespace engine {

void GamesServices::loadOnlineBoard(OnlineBoardKind kind, std::function<void(OnlineBoard)> done) {
    (void)kind;
    OnlineBoard none;
    none.error = "no score server";
    // Runs before this function returns, with `ok` still false from its initialiser.
    if (done) done(std::move(none));
}

bool Device::allowedLink(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char may hold. "HTTPS:x" gives "HTTPS", then "https", and passes.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "market" || scheme == "https";
}

bool Device::openUrl(const std::string& url) {
    if (!allowedLink(url)) {
        std::fprintf(stderr,
                     "duohop: warning: refused to open %s: only market: and https: links open\n",
                     inQuotes(url).c_str());
        return false;
    }
    openCheckedUrl(url);
    return true;
}

void DesktopDevice::openCheckedUrl(const std::string& url) {
    opened_.push_back(url);
    systemOpenUrl(url);
}

void DesktopDevice::moveTaskToBack() {
    ++backgrounded_;
    systemMoveToBack();
}

void DesktopDevice::showToast(const std::string& text) {
    toasts_.push_back(text);
    // Without a presenter the toast is still recorded.
    if (present_) present_(text);
}

void DesktopDevice::launchPluginActivity(const std::string& launcherClass,
                                         const std::string& activityClass) {
    pluginLaunches_.push_back(launcherClass + " " + activityClass);
    showToast(kNoPluginToast);
}

void RecordingDevice::vibrate(float strength, double seconds) {
    // The constructor reserves kMaxLog entries, so this cap also keeps push_back from
    // reallocating.
    if (pulses_.size() < kMaxLog) pulses_.push_back({now(), strength, seconds});
}

ShareResult RecordingDevice::shareText(const std::string& text) {
    if (shares_.size() < kMaxLog) shares_.push_back({now(), text});
    return ShareResult::Clipboard;
}

}  // namespace engine
