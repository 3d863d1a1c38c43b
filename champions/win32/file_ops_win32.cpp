// The champions file's operations on Windows: one system call each, the
// system's error mapped onto the <cerrno> code of the same meaning. Paths
// arrive in the ANSI code page and are passed to the wide-character calls.
// An existing file is replaced with ReplaceFileW, which keeps its
// attributes and access rules; a new name is made with MoveFileExW
// (MOVEFILE_WRITE_THROUGH: durable when it returns). Files are opened with
// FILE_FLAG_OPEN_REPARSE_POINT and judged by what the handle says, so a
// link or a device planted under the name redirects nothing. The folder
// lock is a named mutex per folder, which the system releases when its
// holder dies.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "champions/file_ops.h"

namespace qo {
namespace {

HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    // Someone holds the file open: no lack of rights, and nothing to write
    // around.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}

int LastError() { return ErrnoOf(::GetLastError()); }

// The path in UTF-16; false for bytes that are no text of the code page.
bool Widen(const char* path, std::wstring* wide) {
  const int length = static_cast<int>(std::strlen(path));
  if (length == 0) {
    wide->clear();
    return true;
  }
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, length, nullptr, 0);
  if (size <= 0) return false;
  wide->assign(static_cast<std::size_t>(size), L'\0');
  return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, length, wide->data(), size) ==
         size;
}

// One call's wide path, or the error that stopped it.
struct WidePath {
  explicit WidePath(const char* path) : ok(Widen(path, &text)) {}
  const wchar_t* c_str() const { return text.c_str(); }
  std::wstring text;
  bool ok;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t MaxTransfer = 1u << 30;

// What an opened handle must be to be used: 0 for a plain file on a disk,
// ELOOP for a reparse point (a link, a junction), EISDIR for a folder,
// ENXIO for anything else (a pipe, a device, a console).
int PlainFileError(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return ENXIO;
  BY_HANDLE_FILE_INFORMATION details{};
  if (::GetFileInformationByHandle(handle, &details) == FALSE) return LastError();
  if ((details.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ELOOP;
  if ((details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((details.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return ENXIO;
  return 0;
}

// Opens the existing `path` itself, never what a reparse point at its end
// leads to, and keeps it only if it is a plain file.
int OpenPlain(const char* path, DWORD access, FileHandle* file) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  // Backup semantics open a folder too, to be told apart from a file.
  HANDLE handle = ::CreateFileW(
      wide.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const int error = PlainFileError(handle);
  if (error != 0) {
    ::CloseHandle(handle);
    return error;
  }
  *file = FromHandle(handle);
  return 0;
}

int OpenRead(const char* path, FileHandle* file) { return OpenPlain(path, GENERIC_READ, file); }

int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  DWORD done = 0;
  const auto asked = static_cast<DWORD>(std::min(capacity, MaxTransfer));
  if (::ReadFile(ToHandle(file), buffer, asked, &done, nullptr) == FALSE) {
    // A pipe whose writer has gone has simply ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) {
      *count = 0;
      return 0;
    }
    return LastError();
  }
  *count = done;
  return 0;
}

int CreateExclusive(const char* path, FileHandle* file) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  // CREATE_NEW fails on any existing name, a link whose target is missing
  // included, and never opens what is there.
  HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  *file = FromHandle(handle);
  return 0;
}

int OpenWrite(const char* path, FileHandle* file) { return OpenPlain(path, GENERIC_WRITE, file); }

// A handle with the right to append but not to write data: the system puts
// every write at the end as it is then, so the writes of several games never
// overlap (the rights of GENERIC_WRITE but FILE_WRITE_DATA, and the
// attributes read).
int OpenAppend(const char* path, FileHandle* file) {
  constexpr DWORD AppendOnly = READ_CONTROL | SYNCHRONIZE | FILE_APPEND_DATA |
                               FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA;
  return OpenPlain(path, AppendOnly, file);
}

int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  DWORD done = 0;
  const auto asked = static_cast<DWORD>(std::min(size, MaxTransfer));
  if (::WriteFile(ToHandle(file), data, asked, &done, nullptr) == FALSE) return LastError();
  *count = done;
  return 0;
}

int SyncFile(FileHandle file) {
  return ::FlushFileBuffers(ToHandle(file)) != FALSE ? 0 : LastError();
}

// Moves the file's position, which only the end of a write uses afterwards.
int TruncateFile(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  if (size > static_cast<std::uint64_t>(INT64_MAX)) return EFBIG;
  if (::SetFilePointerEx(ToHandle(file), position, nullptr, FILE_BEGIN) == FALSE) {
    return LastError();
  }
  return ::SetEndOfFile(ToHandle(file)) != FALSE ? 0 : LastError();
}

int Close(FileHandle file) { return ::CloseHandle(ToHandle(file)) != FALSE ? 0 : LastError(); }

// `path` made absolute; empty on failure.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.assign(length + 1, L'\0');
    length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::wstring();
  full.resize(length);
  return full;
}

// Wine's system library names its version; Windows' does not.
bool RunsUnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int Rename(const char* from, const char* to) {
  const WidePath wideFrom(from);
  const WidePath wideTo(to);
  if (!wideFrom.ok || !wideTo.ok) return EINVAL;
  // An existing file keeps its attributes and access rules. A link is
  // replaced itself, not followed, by the move. Wine shows a symbolic link
  // of the host as a plain file, and its ReplaceFileW then deletes the
  // link's target; it keeps no attributes either, so there the move alone
  // replaces the name, and the target stays as it was.
  static const bool underWine = RunsUnderWine();
  const DWORD attributes = ::GetFileAttributesW(wideTo.c_str());
  const bool plainFile =
      attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (plainFile) {
    // A file someone holds open without delete sharing cannot be replaced;
    // asking first spares what a failed ReplaceFileW may leave behind.
    HANDLE probe = ::CreateFileW(wideTo.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
      return EBUSY;
    }
    if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  }
  if (plainFile && !underWine) {
    // Full paths: a bare file name has no folder part for the replacement's
    // own temporary files.
    const std::wstring fullTo = FullPath(wideTo.text);
    const std::wstring fullFrom = FullPath(wideFrom.text);
    if (fullTo.empty() || fullFrom.empty()) return LastError();
    if (::ReplaceFileW(fullTo.c_str(), fullFrom.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr) != FALSE) {
      return 0;
    }
    // Gone in the meantime: a plain move makes the name.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  }
  // Replaces `to` in one step and returns only once the move is on the disk.
  if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    return LastError();
  }
  return 0;
}

// A move that never replaces: MoveFileExW without REPLACE_EXISTING fails
// on any existing name, a link's included.
int RenameNoReplace(const char* from, const char* to) {
  const WidePath wideFrom(from);
  const WidePath wideTo(to);
  if (!wideFrom.ok || !wideTo.ok) return EINVAL;
  if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) == FALSE) {
    return LastError();
  }
  return 0;
}

// Windows has no swap of two names in one step.
int Exchange(const char*, const char*) { return ENOSYS; }

// The rename was written through to the disk already, entry and all, and
// Windows has no flush of a directory's entries: the directory need only be
// there.
int SyncDirectory(const char* path) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int RemoveFile(const char* path) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  return ::DeleteFileW(wide.c_str()) != FALSE ? 0 : LastError();
}

// A file a save still writes is open without delete sharing, so the
// system refuses to remove it.
int RemoveAbandoned(const char* path) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  if (::DeleteFileW(wide.c_str()) != FALSE) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_SHARING_VIOLATION ? EBUSY : ErrnoOf(error);
}

int ListDirectory(const char* path, std::vector<std::string>* names) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  std::wstring pattern = wide.text;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  std::vector<std::string> list;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const int length =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(),
                              static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) continue;  // no name of the code page: none of ours
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()),
                          narrow.data(), length, nullptr, nullptr);
    list.push_back(std::move(narrow));
  } while (::FindNextFileW(search, &found) != FALSE);
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return ErrnoOf(error);
  *names = std::move(list);
  return 0;
}

// The security calls, from advapi32.dll, which every Windows has, looked up
// when first needed, so that the game imports only the DLLs it always did.
struct SecurityCalls {
  decltype(&::GetSecurityInfo) getSecurityInfo = nullptr;
  decltype(&::OpenProcessToken) openProcessToken = nullptr;
  decltype(&::GetTokenInformation) getTokenInformation = nullptr;
  decltype(&::EqualSid) equalSid = nullptr;
  decltype(&::GetLengthSid) getLengthSid = nullptr;
  decltype(&::CopySid) copySid = nullptr;
  bool ok = false;
};

template <typename Call>
void Find(HMODULE library, const char* name, Call* call) {
  // The address is the function's own, of the type its declaration gives.
  *call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

const SecurityCalls& Security() {
  static const SecurityCalls calls = [] {
    SecurityCalls found;
    HMODULE library = ::LoadLibraryW(L"advapi32.dll");
    if (library == nullptr) return found;
    Find(library, "GetSecurityInfo", &found.getSecurityInfo);
    Find(library, "OpenProcessToken", &found.openProcessToken);
    Find(library, "GetTokenInformation", &found.getTokenInformation);
    Find(library, "EqualSid", &found.equalSid);
    Find(library, "GetLengthSid", &found.getLengthSid);
    Find(library, "CopySid", &found.copySid);
    found.ok = found.getSecurityInfo != nullptr && found.openProcessToken != nullptr &&
               found.getTokenInformation != nullptr && found.equalSid != nullptr &&
               found.getLengthSid != nullptr && found.copySid != nullptr;
    return found;
  }();
  return calls;
}

// The SID of `kind` (TokenUser or TokenOwner) of this process's token.
std::vector<unsigned char> TokenSid(TOKEN_INFORMATION_CLASS kind) {
  const SecurityCalls& calls = Security();
  std::vector<unsigned char> sid;
  HANDLE token = nullptr;
  if (!calls.ok || calls.openProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == FALSE) {
    return sid;
  }
  DWORD size = 0;
  calls.getTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size > 0 && calls.getTokenInformation(token, kind, buffer.data(), size, &size) != FALSE) {
    // Both answers start with the SID's address.
    PSID found = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                   : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    const DWORD length = calls.getLengthSid(found);
    sid.resize(length);
    if (calls.copySid(length, sid.data(), found) == FALSE) sid.clear();
  }
  ::CloseHandle(token);
  return sid;
}

// Whether the open file or link is this process's user's: its owner is the
// user, or the owner the user's new files get (an administrator's files
// may belong to the administrators' group). A file system that keeps no
// owners (FAT) has nobody else's files.
bool OwnedByUser(HANDLE handle) {
  const SecurityCalls& calls = Security();
  if (!calls.ok) return true;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (calls.getSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  bool owned = owner == nullptr;
  if (!owned) {
    static const std::vector<unsigned char> user = TokenSid(TokenUser);
    static const std::vector<unsigned char> defaultOwner = TokenSid(TokenOwner);
    for (const auto* sid : {&user, &defaultOwner}) {
      if (!sid->empty() &&
          calls.equalSid(owner, const_cast<unsigned char*>(sid->data())) != FALSE) {
        owned = true;
      }
    }
  }
  ::LocalFree(descriptor);
  return owned;
}

// Windows keeps a read-only flag where POSIX keeps write bits: read and
// write for everybody, less the write bits when the flag is set.
int StatFile(FileHandle file, FileInfo* info) {
  BY_HANDLE_FILE_INFORMATION details{};
  if (::GetFileInformationByHandle(ToHandle(file), &details) == FALSE) return LastError();
  const bool directory = (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool readOnly = (details.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  unsigned permissions = readOnly ? 0444u : 0666u;
  if (directory) permissions |= 0111u;
  // Whether this process may write it: the flag, access rights and files
  // others hold open all decide, so ask the system by opening the same file
  // again for writing.
  bool writable = false;
  if (!directory && !readOnly) {
    HANDLE probe = ::ReOpenFile(ToHandle(file), GENERIC_WRITE, ShareAll, 0);
    if (probe != INVALID_HANDLE_VALUE) {
      writable = true;
      ::CloseHandle(probe);
    }
  }
  info->permissions = permissions;
  info->writable = writable;
  info->links = details.nNumberOfLinks;
  // Owners are security descriptors here, which ReplaceFileW keeps.
  info->owner = UnknownOwner;
  info->group = UnknownOwner;
  info->ownedByUser = OwnedByUser(ToHandle(file));
  info->device = details.dwVolumeSerialNumber;
  info->inode = static_cast<std::uint64_t>(details.nFileIndexHigh) << 32 | details.nFileIndexLow;
  return 0;
}

// The user write bit decides the read-only flag; the other bits have no
// counterpart.
int SetPermissions(FileHandle file, unsigned permissions) {
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(ToHandle(file), FileBasicInfo, &basic, sizeof basic) ==
      FALSE) {
    return LastError();
  }
  DWORD attributes = basic.FileAttributes;
  if ((permissions & 0200u) != 0) {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  } else {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  basic.FileAttributes = attributes;
  // Zero times leave the file's times as they are.
  basic.CreationTime.QuadPart = 0;
  basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = 0;
  basic.ChangeTime.QuadPart = 0;
  if (::SetFileInformationByHandle(ToHandle(file), FileBasicInfo, &basic, sizeof basic) == FALSE) {
    return LastError();
  }
  return 0;
}

int SetOwner(FileHandle, long long, long long) { return ENOSYS; }

// The symbolic-link layout of a reparse point's data (FSCTL_GET_REPARSE_POINT):
// tag, sizes, then the substitute and print names as offsets into a UTF-16
// path buffer.
struct SymbolicLinkData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  DWORD flags;
};

// A symbolic link is followed only when this process's user owns the
// reparse point itself. Other kinds of reparse point are no links and are
// never followed.
int ReadLink(const char* path, LinkInfo* link) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return EINVAL;
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, ShareAll,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  const bool owned = OwnedByUser(handle);
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  const BOOL got = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                     static_cast<DWORD>(buffer.size()), &size, nullptr);
  const int error = got != FALSE ? 0 : LastError();
  ::CloseHandle(handle);
  if (error != 0) return error;
  SymbolicLinkData data{};
  if (size < sizeof data) return EINVAL;
  std::memcpy(&data, buffer.data(), sizeof data);
  // Other kinds of reparse point (junctions, cloud files) are no links.
  if (data.tag != IO_REPARSE_TAG_SYMLINK) return EINVAL;
  const std::size_t names = sizeof data;
  if (names + data.printOffset + data.printLength > size) return EIO;
  std::wstring printed(data.printLength / sizeof(wchar_t), L'\0');
  std::memcpy(printed.data(), buffer.data() + names + data.printOffset, data.printLength);
  if (printed.empty()) return EIO;
  const int length = ::WideCharToMultiByte(
      CP_ACP, 0, printed.data(), static_cast<int>(printed.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return EINVAL;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, printed.data(), static_cast<int>(printed.size()), narrow.data(),
                        length, nullptr, nullptr);
  link->target = std::move(narrow);
  link->followable = owned;
  return 0;
}

// One mutex per folder, named after a hash of its full path in upper case
// (names are compared without regard to case), in the session's namespace.
std::wstring LockName(const std::wstring& directory) {
  std::wstring full = FullPath(directory);
  if (full.empty()) return full;
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (wchar_t c : full) {
    if (c == L'/') c = L'\\';
    c = static_cast<wchar_t>(std::towupper(c));
    hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211u;
  }
  static constexpr wchar_t hex[] = L"0123456789abcdef";
  std::wstring name = L"Local\\Qo-champions-";
  for (int i = 15; i >= 0; --i) name.push_back(hex[(hash >> (4 * i)) & 15u]);
  return name;
}

int LockDirectory(const char* path, FileHandle* lock) {
  const WidePath wide(path);
  if (!wide.ok) return EINVAL;
  const std::wstring name = LockName(wide.text);
  if (name.empty()) return LastError();
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return LastError();
  // An abandoned mutex (its holder died) is taken over.
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    *lock = FromHandle(mutex);
    return 0;
  }
  const int error = waited == WAIT_TIMEOUT ? EBUSY : LastError();
  ::CloseHandle(mutex);
  return error;
}

int FileSize(FileHandle file, std::uint64_t* size) {
  LARGE_INTEGER bytes{};
  if (::GetFileSizeEx(ToHandle(file), &bytes) == FALSE) return LastError();
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return 0;
}

int SeekFile(FileHandle file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return EFBIG;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(ToHandle(file), position, nullptr, FILE_BEGIN) != FALSE ? 0
                                                                                    : LastError();
}

int UnlockDirectory(FileHandle lock) {
  const bool released = ::ReleaseMutex(ToHandle(lock)) != FALSE;
  const int error = released ? 0 : LastError();
  ::CloseHandle(ToHandle(lock));
  return error;
}

}  // namespace

constinit const FileOps systemFileOps = {
    .openRead = &OpenRead,
    .read = &Read,
    .createExclusive = &CreateExclusive,
    .openWrite = &OpenWrite,
    .write = &Write,
    .syncFile = &SyncFile,
    .truncateFile = &TruncateFile,
    .close = &Close,
    .rename = &Rename,
    .renameNoReplace = &RenameNoReplace,
    .exchange = &Exchange,
    .syncDirectory = &SyncDirectory,
    .removeFile = &RemoveFile,
    .removeAbandoned = &RemoveAbandoned,
    .listDirectory = &ListDirectory,
    .statFile = &StatFile,
    .setPermissions = &SetPermissions,
    .setOwner = &SetOwner,
    .readLink = &ReadLink,
    .lockDirectory = &LockDirectory,
    .unlockDirectory = &UnlockDirectory,
    .fileSize = &FileSize,
    .seekFile = &SeekFile,
    .openAppend = &OpenAppend,
};

}  // namespace qo
