#pragma once

#include <QString>

namespace host {

// Whether `path` may hold what only this user may reach (the player's lock and socket): an
// absolute path naming a folder itself, not a link to one, owned by this user, that nobody else
// may enter. `why` says what is wrong with it, when it may not.
bool isPrivateFolder(const QString& path, QString* why);

// Makes the folder `path` (mode 0700) unless it is there, and checks it as above. A folder made
// beforehand by anyone else is never taken.
bool makePrivateFolder(const QString& path, QString* why);

}  // namespace host
