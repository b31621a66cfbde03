#pragma once

#include "Ondrake/Model/Identifiers.h"
#include "Platform/SharedTextMap.h"

#include <QDateTime>

#include <optional>

namespace ondrake {

// What the arrangements and the rows show of a bound tab's record, kept apart from the records
// so that a long list reads one small table instead of chasing the record map per row. Values,
// never pointers into the store's book: a book replaced by an equal one announces nothing.
struct TabRowFacts {
    bool pinned = false;
    std::optional<TabGroupID> groupID;
    QDateTime createdAt;
    bool locked = false;
    bool muted = false;
    bool important = false;
    bool readLater = false;
    std::optional<QDateTime> snoozeUntil;
};
using TabRowFactsBySession = SharedTextMap<TabRowFacts>;

}  // namespace ondrake
