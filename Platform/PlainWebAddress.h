#pragma once

#include <QStringView>

#include <optional>

namespace ondrake {

// A web address in the plain form most pages have: "http" or "https", a host name of letters,
// digits and inner hyphens, and a path, query and fragment of characters that need no escape
// beyond well-formed ones. Such a text parses strictly to the host written in it, so it can be
// read without the parser, which a restart would otherwise run for every tab. Nothing where
// only the parser can tell: other schemes, ports, user info, addresses by number, international
// names.
struct PlainWebAddress {
    QStringView host;  // as written
    // In lower case and without escapes: the parser writes the text back unchanged.
    bool canonical = false;
};
std::optional<PlainWebAddress> plainWebAddress(QStringView text);

}  // namespace ondrake
