/*
 * Picks out http and https addresses simple enough to read without the full parser.
 * plainWebAddress checks the scheme, cuts the host at the first '/', '?' or '#', and passes the
 * host to isPlainHostName and the remainder to isPlainRest. One flag runs through both by
 * reference. It starts true only for a lower-case scheme; the host check clears it on an
 * upper-case letter and the rest check on a percent escape, and it comes back as canonical.
 */
#include "PlainWebAddress.h"

#include <iterator>
#include <string>

namespace ondrake {

namespace {
bool isLower(QChar c) { return c >= u'a' && c <= u'z'; }
bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The last label starts with a letter, so that the name cannot be read as an address by number;
// no label is an encoded international one, which the parser checks.
bool isPlainHostName(QStringView host, bool &lower) {
    constexpr qsizetype kLongestName = 253, kLongestLabel = 63;
    if (host.isEmpty() || host.size() > kLongestName) return false;
    for (qsizetype start = 0;;) {
        auto end = host.indexOf(u'.', start);
        if (end < 0) end = host.size();
        const auto label = host.sliced(start, end - start);
        // An empty label also catches a doubled, leading or trailing dot: "example.com." ends in
        // an empty label and is refused.
        if (label.isEmpty() || label.size() > kLongestLabel || label.front() == u'-' || label.back() == u'-') return false;
        if (label.startsWith(u"xn--", Qt::CaseInsensitive)) return false;
        for (const QChar c : label) {
            if (isUpper(c)) lower = false;
            else if (!isLower(c) && !isDigit(c) && c != u'-') return false;
        }
        if (end == host.size()) return isLower(label.front()) || isUpper(label.front());
        start = end + 1;
    }
}

bool isPlainRest(QStringView rest, bool &unescaped) {
    static constexpr char16_t kAllowed[] = u"-._~!$&'()*+,;=:@/?";
    bool fragment = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // Any character past letters and digits must be ASCII and among kAllowed; the size minus
        // one keeps the terminating null out of that search.
        if (isLower(c) || isUpper(c) || isDigit(c)) continue;
        if (c == u'%') {
            // A percent sign needs two hex digits after it, so "%4" at the end of the text is
            // refused.
            if (i + 2 >= rest.size() || !isHexDigit(rest[i + 1]) || !isHexDigit(rest[i + 2])) return false;
            unescaped = false;
            i += 2;
        } else if (c == u'#') {
            if (fragment) return false;
            fragment = true;
        } else if (c.unicode() > 0x7f || !std::char_traits<char16_t>::find(kAllowed, std::size(kAllowed) - 1, c.unicode())) {
            return false;
        }
    }
    return true;
}
}  // namespace

std::optional<PlainWebAddress> plainWebAddress(QStringView text) {
    qsizetype at = 0;
    if (text.startsWith(u"https://", Qt::CaseInsensitive)) at = 8;
    else if (text.startsWith(u"http://", Qt::CaseInsensitive)) at = 7;
    else return std::nullopt;
    auto end = at;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#') ++end;
    bool canonical = text.startsWith(at == 8 ? QStringView(u"https") : QStringView(u"http"));
    const auto host = text.sliced(at, end - at);
    if (!isPlainHostName(host, canonical) || !isPlainRest(text.sliced(end), canonical)) return std::nullopt;
    return PlainWebAddress{host, canonical};
}

}  // namespace ondrake
