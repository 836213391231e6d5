#include "os/win32/journal.h"

#include "os/win32/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>
#include <wincrypt.h>

#include <windows.h>

namespace skyvane::os::win32 {

namespace {

// The unit a disk writes whole, at worst: a power cut may leave any of them old or new.
constexpr std::int64_t blockSize = 512;
constexpr std::size_t hashSize = 32;
using Hash = std::array<unsigned char, hashSize>;
constexpr std::size_t pairSize = 2 * hashSize;

// The lock's byte: past the end of any file there is, and so of any read.
constexpr DWORD lockHigh = 0x7fffffff;

constexpr char magic[8] = {'S', 'k', 'y', 'v', 'J', 'r', 'n', '1'};
// magic, volume (4), block size (4), index, old size, new size (8 each)
constexpr std::int64_t headerSize = 40;

// SHA-256 through the system's own provider, which advapi32 loads the first time a journal is
// written or read, and not in a copy that never meets one.
class Sha256 {
public:
    Sha256()
    {
        static const HCRYPTPROV provider = [] {
            HCRYPTPROV opened = 0;
            if (!CryptAcquireContextW(&opened, nullptr, nullptr, PROV_RSA_AES,
                                      CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
                return HCRYPTPROV{0};
            return opened;
        }();
        ok_ = provider && CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash_);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256()
    {
        if (hash_)
            CryptDestroyHash(hash_);
    }
    void add(const void* data, std::size_t size)
    {
        if (ok_ && size > 0)
            ok_ = CryptHashData(hash_, static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0);
    }
    std::optional<Hash> finish()
    {
        Hash out{};
        DWORD length = hashSize;
        if (!ok_ || !CryptGetHashParam(hash_, HP_HASHVAL, out.data(), &length, 0) ||
            length != hashSize)
            return std::nullopt;
        return out;
    }

private:
    HCRYPTHASH hash_ = 0;
    bool ok_ = false;
};

// The hash of one block, as long as the block is where the file ends: the rest counts as zeros,
// which is what a file grown in place holds there.
std::optional<Hash> blockHash(const char* data, std::size_t size)
{
    static const char zeros[blockSize] = {};
    Sha256 hash;
    hash.add(data, size);
    hash.add(zeros, static_cast<std::size_t>(blockSize) - size);
    return hash.finish();
}

// Reads a file from an offset on, a piece at a time, through reads at explicit offsets, so that
// several readers of one handle keep their own places.
class Reader {
public:
    Reader(HANDLE file, std::int64_t offset) : file_(file), offset_(offset) {}
    // Up to size bytes (fewer only at the end); false where a read fails.
    bool read(char* into, std::size_t size, std::size_t& got)
    {
        got = 0;
        while (got < size) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset_);
            at.OffsetHigh = static_cast<DWORD>(offset_ >> 32);
            DWORD now = 0;
            if (!ReadFile(file_, into + got, static_cast<DWORD>(size - got), &now, &at)) {
                if (GetLastError() == ERROR_HANDLE_EOF)
                    return true;
                return false;
            }
            if (now == 0)
                return true;
            got += now;
            offset_ += now;
        }
        return true;
    }

private:
    HANDLE file_;
    std::int64_t offset_;
};

// NTFS gives a removed file's index to a new one only with a new sequence number in its top
// bits; where a file system reuses numbers as they are, a new file under the old number would
// still have to match the journal's blocks, which no file of other content does. (The time of
// birth would not help: Wine takes it from the time of the last change.)
struct Identity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    return Identity{info.dwVolumeSerialNumber,
                    (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<std::int64_t> sizeOf(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return std::nullopt;
    return size.QuadPart;
}

std::wstring hex(ULONGLONG value, int digits)
{
    static constexpr wchar_t digit[] = L"0123456789abcdef";
    std::wstring text(static_cast<std::size_t>(digits), L'0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digit[value & 15];
    return text;
}

std::wstring folderOfName(const std::wstring& name)
{
    const std::size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
}

// %LOCALAPPDATA%\Skyvane\, where a journal goes whose file's folder takes no new names: on the
// user's own disk, kept across a restart, as a temporary folder need not be. Windows sets the
// variable for every session of the user from the profile, and reading it loads nothing (the
// shell's own lookup would map shell32 into the waiting copy).
std::wstring userFolder()
{
    static const std::wstring folder = [] {
        std::vector<wchar_t> path(MAX_PATH);
        for (;;) {
            const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", path.data(),
                                                         static_cast<DWORD>(path.size()));
            if (length == 0)
                return std::wstring();
            if (length < path.size())
                return longName(std::wstring(path.data(), length) + L"\\Skyvane\\");
            path.resize(length);
        }
    }();
    return folder;
}

// Where the journal of a file may lie, in the order a writer tries them.
std::vector<std::wstring> journalNames(const std::wstring& finalName, const Identity& id)
{
    const std::wstring leaf =
        L"~skyvane-" + hex(id.volume, 8) + L"-" + hex(id.index, 16) + L".journal";
    std::vector<std::wstring> names;
    if (const std::wstring beside = folderOfName(finalName); !beside.empty())
        names.push_back(beside + leaf);
    if (const std::wstring user = userFolder(); !user.empty())
        names.push_back(user + leaf);
    return names;
}

void putU32(char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
void putU64(char* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
std::uint32_t getU32(const char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}
std::uint64_t getU64(const char* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

struct Header {
    Identity id;
    std::int64_t oldSize = 0;
    std::int64_t newSize = 0;
};

void encode(const Header& header, char* out)
{
    std::memcpy(out, magic, sizeof magic);
    putU32(out + 8, header.id.volume);
    putU32(out + 12, static_cast<std::uint32_t>(blockSize));
    putU64(out + 16, header.id.index);
    putU64(out + 24, static_cast<std::uint64_t>(header.oldSize));
    putU64(out + 32, static_cast<std::uint64_t>(header.newSize));
}

std::optional<Header> decode(const char* in)
{
    if (std::memcmp(in, magic, sizeof magic) != 0 || getU32(in + 12) != blockSize)
        return std::nullopt;
    Header header;
    header.id = {getU32(in + 8), getU64(in + 16)};
    header.oldSize = static_cast<std::int64_t>(getU64(in + 24));
    header.newSize = static_cast<std::int64_t>(getU64(in + 32));
    if (header.oldSize < 0 || header.newSize < 0)
        return std::nullopt;
    return header;
}

std::int64_t blocksOf(std::int64_t size)
{
    return (size + blockSize - 1) / blockSize;
}

// The hash of the file's block at index (as far as the file goes), or nothing where the read
// fails.
std::optional<Hash> fileBlock(Reader& reader, std::int64_t size, std::int64_t index)
{
    char data[blockSize] = {};
    const std::int64_t length = std::min(blockSize, size - index * blockSize);
    std::size_t got = 0;
    if (length <= 0)
        return blockHash(data, 0);
    if (!reader.read(data, static_cast<std::size_t>(length), got) ||
        got != static_cast<std::size_t>(length))
        return std::nullopt;
    return blockHash(data, got);
}

// What a journal's file holds now, as the rewrite would have left it.
enum class State {
    Untouched,   // the old content whole: the rewrite never began
    Done,        // the new content whole
    Interrupted, // each block old or new, at the length the rewrite works at: to be finished
    Other,       // anything else (changed since, by hand or by another program): left alone
    Unreadable,  // the file or the journal could not be read: nothing is done
};

// Reads the journal (its header, its record's hash, its content against its own hashes) and
// the file, and says which state the file is in.
State stateOf(HANDLE journal, HANDLE file, const Identity& id, Header& header)
{
    Reader head(journal, 0);
    char raw[headerSize];
    std::size_t got = 0;
    if (!head.read(raw, sizeof raw, got))
        return State::Unreadable;
    std::optional<Header> decoded = got == sizeof raw ? decode(raw) : std::nullopt;
    const std::optional<std::int64_t> journalSize = sizeOf(journal);
    if (!journalSize)
        return State::Unreadable;
    if (!decoded || !(decoded->id == id))
        return State::Other;
    header = *decoded;
    const std::int64_t longest = std::max(header.oldSize, header.newSize);
    const std::int64_t blocks = blocksOf(longest);
    const std::int64_t pairsAt = headerSize + header.newSize;
    if (*journalSize != pairsAt + blocks * static_cast<std::int64_t>(pairSize) +
                            static_cast<std::int64_t>(hashSize))
        return State::Other;

    // The record first: a journal cut short or spoilt is nobody's.
    {
        Sha256 record;
        record.add(raw, sizeof raw);
        Reader pairs(journal, pairsAt);
        std::vector<char> piece(pairSize * 1024);
        for (std::int64_t left = blocks * static_cast<std::int64_t>(pairSize); left > 0;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(piece)));
            if (!pairs.read(piece.data(), want, got))
                return State::Unreadable;
            if (got != want)
                return State::Other;
            record.add(piece.data(), got);
            left -= static_cast<std::int64_t>(got);
        }
        char stored[hashSize];
        if (!pairs.read(stored, hashSize, got))
            return State::Unreadable;
        const std::optional<Hash> computed = record.finish();
        if (!computed)
            return State::Unreadable;
        if (got != hashSize || std::memcmp(stored, computed->data(), hashSize) != 0)
            return State::Other;
    }

    const std::optional<std::int64_t> size = sizeOf(file);
    if (!size)
        return State::Unreadable;
    Reader pairs(journal, pairsAt);
    Reader content(journal, headerSize);
    Reader now(file, 0);
    bool allOld = true, allNew = true, eachOldOrNew = true;
    for (std::int64_t k = 0; k < blocks; ++k) {
        char pair[pairSize];
        if (!pairs.read(pair, pairSize, got) || got != pairSize)
            return State::Unreadable;
        const std::optional<Hash> fresh = fileBlock(content, header.newSize, k);
        if (!fresh)
            return State::Unreadable;
        // The content the journal would put back is the content it was made with.
        if (std::memcmp(fresh->data(), pair + hashSize, hashSize) != 0)
            return State::Other;
        if (k * blockSize >= *size)
            continue;
        const std::optional<Hash> seen = fileBlock(now, *size, k);
        if (!seen)
            return State::Unreadable;
        const bool old = std::memcmp(seen->data(), pair, hashSize) == 0;
        const bool young = std::memcmp(seen->data(), pair + hashSize, hashSize) == 0;
        allOld = allOld && old;
        allNew = allNew && young;
        eachOldOrNew = eachOldOrNew && (old || young);
    }
    if (*size == header.newSize && allNew)
        return State::Done;
    if (*size == header.oldSize && allOld)
        return State::Untouched;
    if (*size == longest && eachOldOrNew)
        return State::Interrupted;
    return State::Other;
}

} // namespace

RewriteLock::RewriteLock(HANDLE file, bool exclusive, DWORD waitMs) : file_(file)
{
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        OVERLAPPED at{};
        at.OffsetHigh = lockHigh;
        if (LockFileEx(file, flags, 0, 1, 0, &at)) {
            held_ = true;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            unsupported_ = true;
            return;
        }
        if (GetTickCount64() - start >= waitMs)
            return;
        Sleep(5);
    }
}

RewriteLock::~RewriteLock()
{
    if (!held_)
        return;
    OVERLAPPED at{};
    at.OffsetHigh = lockHigh;
    UnlockFileEx(file_, 0, 1, 0, &at);
}

Journal::Kept Journal::keep(HANDLE file, const std::wstring& finalName, std::int64_t newSize,
                            const ContentWriter& write)
{
    Kept kept;
    const std::optional<Identity> id = identityOf(file);
    const std::optional<std::int64_t> oldSize = sizeOf(file);
    if (!id || !oldSize)
        return kept;
    static std::atomic<unsigned> counter{0};
    for (const std::wstring& name : journalNames(finalName, *id)) {
        const std::wstring folder = folderOfName(name);
        if (folder == userFolder())
            CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring temporary = folder + L"~skyvane-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-j" +
                                       std::to_wstring(counter++) + L".tmp";
        changing(Change::Create);
        // Delete sharing, so that it can be renamed while it stays open for the rewrite.
        Handle out(CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid())
            continue; // a folder that takes no new names: the next place
        const auto fail = [&](WriteFailure failure) {
            out.close();
            DeleteFileW(temporary.c_str());
            kept.failed = failure;
            return std::move(kept);
        };
        const auto failHere = [&] { return fail(WriteFailure{GetLastError()}); };

        char raw[headerSize];
        encode(Header{*id, *oldSize, newSize}, raw);
        if (!writeAll(out.get(), raw, sizeof raw))
            return failHere();
        if (std::optional<WriteFailure> failed = write(out.get()))
            return fail(*failed);

        // The hashes of each block, old and new, from the file as it is and from the content
        // just written, which the record's own hash then covers.
        Sha256 record;
        record.add(raw, sizeof raw);
        Reader old(file, 0);
        Reader fresh(out.get(), headerSize);
        std::vector<char> pairs;
        const std::int64_t blocks = blocksOf(std::max(*oldSize, newSize));
        for (std::int64_t k = 0; k < blocks; ++k) {
            const std::optional<Hash> was = fileBlock(old, *oldSize, k);
            const std::optional<Hash> will = fileBlock(fresh, newSize, k);
            if (!was || !will)
                return failHere();
            pairs.insert(pairs.end(), was->begin(), was->end());
            pairs.insert(pairs.end(), will->begin(), will->end());
            if (pairs.size() >= (1 << 16) || k + 1 == blocks) {
                record.add(pairs.data(), pairs.size());
                if (!seek(out.get(), headerSize + newSize +
                                         (k + 1) * static_cast<std::int64_t>(pairSize) -
                                         std::ssize(pairs)) ||
                    !writeAll(out.get(), pairs.data(), pairs.size()))
                    return failHere();
                pairs.clear();
            }
        }
        const std::optional<Hash> sum = record.finish();
        if (!sum)
            return fail(WriteFailure{ERROR_INVALID_FUNCTION});
        if (!seek(out.get(), headerSize + newSize + blocks * static_cast<std::int64_t>(pairSize)) ||
            !writeAll(out.get(), reinterpret_cast<const char*>(sum->data()), hashSize) ||
            !flush(out.get()))
            return failHere();
        changing(Change::Rename);
        if (!MoveFileExW(temporary.c_str(), name.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // A folder that keeps every name it has (append-only) would keep the journal too:
            // the next place.
            out.close();
            DeleteFileW(temporary.c_str());
            continue;
        }
        Journal journal;
        journal.handle_ = std::move(out);
        journal.path_ = name;
        journal.oldSize_ = *oldSize;
        journal.newSize_ = newSize;
        kept.journal = std::move(journal);
        return kept;
    }
    return kept;
}

DWORD Journal::apply(HANDLE file) const
{
    const auto failed = [] {
        const DWORD code = GetLastError();
        return code ? code : ERROR_WRITE_FAULT;
    };
    if (newSize_ > oldSize_ && !(setSize(file, newSize_) && flush(file)))
        return failed();
    if (!seek(file, 0))
        return failed();
    std::vector<char> piece;
    try {
        piece.resize(1 << 20);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // A shorter file is cleared to its old length before it is cut, so that until the cut
    // lands every block past the new end is what the journal says it is; the zeros follow
    // the content in the same pieces, so that no write ends inside a block.
    Reader content(handle_.get(), headerSize);
    const std::int64_t total = std::max(oldSize_, newSize_);
    for (std::int64_t at = 0; at < total;) {
        const std::size_t now =
            static_cast<std::size_t>(std::min<std::int64_t>(total - at, std::ssize(piece)));
        const std::size_t wanted =
            static_cast<std::size_t>(std::clamp<std::int64_t>(newSize_ - at, 0, now));
        std::size_t got = 0;
        if (wanted > 0 && !content.read(piece.data(), wanted, got))
            return failed();
        if (got != wanted)
            return ERROR_HANDLE_EOF;
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(wanted), piece.end(), '\0');
        if (!writeAll(file, piece.data(), now))
            return failed();
        at += static_cast<std::int64_t>(now);
    }
    if (!flush(file))
        return failed();
    if (newSize_ < oldSize_ && !(setSize(file, newSize_) && flush(file)))
        return failed();
    return 0;
}

void Journal::done()
{
    handle_.close();
    changing(Change::Remove);
    DeleteFileW(path_.c_str());
}

void finishInterruptedRewrite(HANDLE file, const std::wstring& finalName, bool locked)
{
    const std::optional<Identity> id = identityOf(file);
    if (!id || finalName.empty())
        return;
    for (const std::wstring& name : journalNames(finalName, *id)) {
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        // A reader's handle may not write: the same file is opened again to.
        Handle writable;
        HANDLE target = file;
        std::optional<RewriteLock> lock;
        if (!locked) {
            writable = Handle(CreateFileW(finalName.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
            if (!writable.valid() || identityOf(writable.get()) != id)
                return;
            target = writable.get();
            lock.emplace(target, true, rewriteWait);
            if (!lock->held())
                return; // a living copy is writing it, and will take its journal away
        }
        // Looked at again now that the lock is held: the copy that held it may have finished.
        Handle journal(CreateFileW(name.c_str(), GENERIC_READ | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
        if (!journal.valid())
            continue;
        Journal found;
        Header header;
        const State state = stateOf(journal.get(), target, *id, header);
        if (state == State::Unreadable)
            return;
        if (state == State::Interrupted) {
            found.handle_ = std::move(journal);
            found.oldSize_ = header.oldSize;
            found.newSize_ = header.newSize;
            if (found.apply(target) != 0)
                return; // the journal stays for the next try
        }
        journal.close();
        found.handle_.close();
        changing(Change::Remove);
        DeleteFileW(name.c_str());
    }
}

std::wstring finalNameOf(HANDLE handle)
{
    std::vector<wchar_t> name(32768);
    const DWORD length =
        GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= name.size())
        return {};
    return std::wstring(name.data(), length);
}

} // namespace skyvane::os::win32
