#pragma once

namespace contacts {

inline constexpr const char* AddressBookErrorDomain = "contacts.AddressBookErrorDomain";
// There is no address book at the path, and none was to be made.
inline constexpr int AddressBookErrorNotFound = -1;
// The file or its folder cannot be opened or created (permissions, a directory in the way).
inline constexpr int AddressBookErrorCannotOpen = -2;
// The file is not a database, is damaged, or is a database of something else. It is left alone.
inline constexpr int AddressBookErrorCorrupt = -3;
// Another connection holds the book longer than we wait.
inline constexpr int AddressBookErrorLocked = -4;
// The book was written by a newer version with a schema we do not know. It is left alone.
inline constexpr int AddressBookErrorNewerVersion = -5;
// No saved record has that id (or its removal is already pending).
inline constexpr int AddressBookErrorNoSuchRecord = -6;
// A record we refuse to keep: text that is not UTF-8 or holds a NUL, or a group.
inline constexpr int AddressBookErrorInvalidRecord = -7;
// The database refused an operation: disk full, a read-only file, a constraint.
inline constexpr int AddressBookErrorDatabase = -8;

} // namespace contacts
