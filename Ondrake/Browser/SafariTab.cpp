/*
 * Compares polled tabs and windows field by field, finds a window's active tab, and gives each
 * tab's absolute address text, preferring the text the poll stored.
 */
#include "SafariTab.h"

#include "BrowserURL.h"

#include <algorithm>

namespace ondrake {

// A field added to the tab or the window must be added to its comparison.
static_assert(sizeof(SafariTab) == 120, "compare every field of SafariTab");
static_assert(sizeof(SafariWindow) == 72, "compare every field of SafariWindow but the address texts");

bool SafariTab::operator==(const SafariTab &other) const {
    return id == other.id && windowID == other.windowID && index == other.index && isActive == other.isActive &&
           title == other.title && parentID == other.parentID && sameURL(url, other.url);
}

QString SafariWindow::absoluteURLText(std::size_t i) const {
    const auto &url = tabs[i].url;
    if (!url) return {};
    // i must index tabs. urlTexts may be shorter than tabs or hold a null entry, and either case
    // falls back to formatting the address itself, so an empty urlTexts always formats.
    return i < urlTexts.size() && !urlTexts[i].isNull() ? urlTexts[i] : absoluteText(*url);
}

QString SafariWindow::id() const { return QStringLiteral("window-") + QString::number(safariID); }

std::optional<SafariTab> SafariWindow::activeTab() const {
    // The first tab marked active is taken; with none, nothing is returned.
    const auto it = std::find_if(tabs.begin(), tabs.end(), [](const SafariTab &t) { return t.isActive; });
    if (it == tabs.end()) return std::nullopt;
    return *it;
}

}  // namespace ondrake
