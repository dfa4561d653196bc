// What the file classes do alike on every platform: the life of a handle
// (opening, moving, closing), the write loop and the frame of Commit. The
// platform's calls are those of fileio-native.h.
#include "fileio.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "fileio-native.h"

// ---- hidden names ----------------------------------------------------------

namespace {

constexpr std::string_view HiddenStart = ".tavimor-";
constexpr std::string_view HiddenEnd = ".tmp";
constexpr std::size_t HiddenDigits = 12;
constexpr std::string_view HexDigits = "0123456789abcdef";

}  // namespace

std::string HiddenNameFrom(std::uint64_t Random) {
    std::string name(HiddenStart);
    for (std::size_t shift = HiddenDigits * 4; shift > 0; shift -= 4)
        name += HexDigits[(Random >> (shift - 4)) & 0xF];
    return name += HiddenEnd;
}

bool IsHiddenName(std::string_view Name) {
    if (Name.size() != HiddenStart.size() + HiddenDigits + HiddenEnd.size() || !Name.starts_with(HiddenStart) ||
        !Name.ends_with(HiddenEnd))
        return false;
    return Name.substr(HiddenStart.size(), HiddenDigits).find_first_not_of(HexDigits) == std::string_view::npos;
}

namespace {

// The hidden names that belong to one target, and how many of the tries
// use them.
constexpr unsigned TargetTries = HiddenTries / 2;

// FNV-1a: any spread of the name's bytes serves, but it must be the same
// in every run and on every platform, so no library's hash is used.
std::uint64_t NameHash(std::string_view Name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : Name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return hash;
}

}  // namespace

std::string HiddenNameFor(std::string_view Target, unsigned Try, std::uint64_t (*Random)()) {
    if (Try >= TargetTries)
        return HiddenNameFrom(Random());
    // Ten digits of the name's hash, two of the try.
    return HiddenNameFrom((NameHash(Target) << 8) | Try);
}

bool LooksLeftOver(std::string_view Name, const TLeftoverFacts& Facts) {
    return IsHiddenName(Name) && Facts.Regular && Facts.Own && Facts.Links == 1 && Facts.Unchanged >= LeftoverAge;
}

namespace {

std::mutex FolderSeenLock;
std::optional<TFileVersion> FolderSeen;

}  // namespace

bool FolderUnchangedSinceSeen(const std::optional<TFileVersion>& Now) {
    const std::lock_guard<std::mutex> guard(FolderSeenLock);
    return Now && FolderSeen == Now;
}

void NoteFolderSeen(const std::optional<TFileVersion>& Now) {
    const std::lock_guard<std::mutex> guard(FolderSeenLock);
    FolderSeen = Now;
}

// ---- folder ----------------------------------------------------------------

TFolder::TFolder(const std::string& Path) { Handle = OpenFolder(Path, State, OpenError); }

TFolder::TFolder(TFolder&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)),
      OpenError(std::exchange(Other.OpenError, {})),
      State(std::exchange(Other.State, {})) {}

TFolder& TFolder::operator=(TFolder&& Other) noexcept {
    if (this != &Other) {
        if (Handle != Closed)
            CloseFolder(Handle);
        Handle = std::exchange(Other.Handle, Closed);
        OpenError = std::exchange(Other.OpenError, {});
        State = std::exchange(Other.State, {});
    }
    return *this;
}

TFolder::~TFolder() {
    if (Handle != Closed)
        CloseFolder(Handle);
}

// ---- input -----------------------------------------------------------------

TInputFile::TInputFile(const TFolder& Folder, const std::string& Name) {
    if (Folder.IsOpen())
        Handle = OpenInputIn(Folder, Name, FileId, Links, SizeAtOpen);
}

TInputFile TInputFile::StandardInput() {
    TInputFile input;
    input.Handle = StandardHandle(false);
    input.Borrowed = true;
    return input;
}

TInputFile::TInputFile(TInputFile&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)),
      FileId(Other.FileId),
      Links(Other.Links),
      SizeAtOpen(Other.SizeAtOpen),
      Position(Other.Position),
      AtEnd(Other.AtEnd),
      Borrowed(Other.Borrowed) {}

TInputFile& TInputFile::operator=(TInputFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        Handle = std::exchange(Other.Handle, Closed);
        FileId = Other.FileId;
        Links = Other.Links;
        SizeAtOpen = Other.SizeAtOpen;
        Position = Other.Position;
        AtEnd = Other.AtEnd;
        Borrowed = Other.Borrowed;
    }
    return *this;
}

TInputFile::~TInputFile() { Close(); }

void TInputFile::Close() {
    if (Handle != Closed && !Borrowed)
        CloseNative(Handle);
    Handle = Closed;
}

std::ptrdiff_t TInputFile::Read(char* Buffer, std::size_t Size, std::error_code& Error) {
    if (Handle == Closed) {
        Error = NoFileError();
        return -1;
    }
    if (AtEnd)
        return 0;
    const std::ptrdiff_t got = ReadSome(Handle, Buffer, Size, Error);
    if (got <= 0 || Borrowed)
        return got;
    // A disk file gives less than was asked only at its end. A short read
    // that ends exactly at the length the file had when it was opened has
    // read it whole, and the read that would give 0 is spared: the bytes
    // are the whole file as it stood at that read, as they would be had the
    // next one found nothing. Any other short read (a file cut or grown
    // meanwhile, or one whose length the system does not know, which a
    // failing read may follow) is asked again, and so is one that filled
    // the buffer.
    Position += static_cast<std::uint64_t>(got);
    AtEnd = static_cast<std::size_t>(got) < Size && Position == SizeAtOpen;
    return got;
}

// ---- replacement -----------------------------------------------------------

// Nothing is synced to the disk on any platform: a crash of the program,
// not of the machine, is what a replacement guards against, and speed
// matters.
TReplacement::TReplacement() : Error(NoFileError()) {}

TReplacement::TReplacement(const TFolder& AFolder, const std::string& AName) : Folder(AFolder.PlatformHandle()) {
    if (!AFolder.IsOpen())
        Error = AFolder.Error() ? AFolder.Error() : NoFileError();
    else
        Handle = BeginReplacement(AFolder, AName, State, ReplacedVersion, Error);
}

TReplacement::TReplacement(TReplacement&& Other) noexcept : Error(NoFileError()) { *this = std::move(Other); }

TReplacement& TReplacement::operator=(TReplacement&& Other) noexcept {
    if (this != &Other) {
        Discard();
        Handle = std::exchange(Other.Handle, Closed);
        Folder = std::exchange(Other.Folder, Closed);
        Error = std::exchange(Other.Error, NoFileError());
        ReplacedVersion = Other.ReplacedVersion;
        CommittedVersion = Other.CommittedVersion;
        State = std::exchange(Other.State, {});
    }
    return *this;
}

TReplacement::~TReplacement() { Discard(); }

namespace {

// Writes all Count bytes to Handle, or sets Error; nothing once it is set.
void WriteAll(std::intptr_t Handle, const char* Bytes, std::size_t Count, std::error_code& Error) {
    if (Count > 0 && !Error && Handle == -1)
        Error = NoFileError();
    while (Count > 0 && !Error) {
        const std::size_t put = WriteSome(Handle, Bytes, Count, Error);
        if (Error)
            break;
        if (put == 0) {
            Error = StalledWriteError();
            break;
        }
        Bytes += put;
        Count -= put;
    }
}

}  // namespace

// After a commit there is nothing left to write to.
void TReplacement::Write(const char* Bytes, std::size_t Count) { WriteAll(Handle, Bytes, Count, Error); }

void TReplacement::CutBack(std::uint64_t Size) {
    if (!Error)
        Error = Handle == Closed ? NoFileError() : CutFileAt(Handle, Size);
}

bool TReplacement::Commit() {
    if (!Error && Handle == Closed)
        Error = NoFileError();
    if (!Error)
        Error = CommitReplacement(Handle, Folder, ReplacedVersion.has_value(), State, CommittedVersion);
    const bool committed = !Error;
    Discard();
    return committed;
}

void TReplacement::Discard() {
    if (Handle != Closed)
        CloseNative(std::exchange(Handle, Closed));
    DiscardReplacement(Folder, State);
    // The folder is the caller's, and stays open.
    Folder = Closed;
}

// ---- standard output -------------------------------------------------------

TStandardOutput::TStandardOutput() : Handle(StandardHandle(true)) {}

void TStandardOutput::Write(const char* Bytes, std::size_t Count) { WriteAll(Handle, Bytes, Count, Error); }

// ---- scratch file ----------------------------------------------------------

TScratchFile::TScratchFile(TScratchFile&& Other) noexcept { *this = std::move(Other); }

TScratchFile& TScratchFile::operator=(TScratchFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        Handle = std::exchange(Other.Handle, Closed);
        Error = std::exchange(Other.Error, {});
        Length = std::exchange(Other.Length, 0);
    }
    return *this;
}

TScratchFile::~TScratchFile() { Close(); }

void TScratchFile::Write(const char* Bytes, std::size_t Count) {
    if (Count > 0 && !Error && Handle == Closed)
        Handle = OpenScratch(Error);
    WriteAll(Handle, Bytes, Count, Error);
    if (!Error)
        Length += Count;
}

void TScratchFile::CutBack(std::uint64_t Size) {
    if (Error || Size > Length)
        return;
    // A file not made yet holds nothing to cut.
    if (Handle != Closed)
        Error = CutFileAt(Handle, Size);
    Length = Size;
}

void TScratchFile::Rewind() {
    if (!Error && Handle != Closed)
        Error = MoveFileOffset(Handle, 0);
}

std::size_t TScratchFile::Read(char* Buffer, std::size_t Size) {
    if (Error)
        return 0;
    const std::ptrdiff_t got = Handle == Closed ? -1 : ReadSome(Handle, Buffer, Size, Error);
    if (got > 0)
        return static_cast<std::size_t>(got);
    // Asked for bytes it should hold and found none: they are lost, a
    // fault of the device as much as a write that takes nothing.
    if (!Error)
        Error = Handle == Closed ? NoFileError() : StalledWriteError();
    return 0;
}

void TScratchFile::Close() {
    if (Handle != Closed)
        CloseNative(std::exchange(Handle, Closed));
    Length = 0;
}
