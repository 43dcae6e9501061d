// The board's firmware side: the "MF" functions of the download, file reception,
// the bootloader and the adoption of an application image by "GR".

#include "BsBoard.h"
#include "BsMd5.h"

#include <cctype>

namespace boardsim {

namespace {

constexpr char kAppMagic[] = "ZCAP";

Bytes TextBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

uint32_t GetBE32(const Bytes& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

bool StartsWith(const Bytes& b, std::string_view prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// An operating system or PLD image: its kind and a length equal to the rest.
bool IsImageFile(const Bytes& b) {
    return StartsWith(b, kFileOsImage) || StartsWith(b, kFilePldImage);
}

} // namespace

Bytes BuildApplicationImage(uint16_t version, uint16_t release, const std::string& projectId,
                            std::size_t size) {
    Bytes b(kAppMagic, kAppMagic + 4);
    b.push_back(uint8_t(version >> 8));
    b.push_back(uint8_t(version));
    b.push_back(uint8_t(release >> 8));
    b.push_back(uint8_t(release));
    std::string id = projectId.substr(0, 255);
    b.push_back(uint8_t(id.size()));
    b.insert(b.end(), id.begin(), id.end());
    // A body that is not all zeros, so a lost or reordered part changes the image.
    for (std::size_t i = b.size(); i < size; ++i)
        b.push_back(uint8_t(i * 7 + 3));
    return b;
}

bool ParseApplicationImage(const Bytes& image, uint16_t& version, uint16_t& release, std::string& projectId) {
    if (image.size() < 9 || !StartsWith(image, kAppMagic))
        return false;
    std::size_t idLen = image[8];
    if (image.size() < 9 + idLen)
        return false;
    version = uint16_t(image[4] << 8 | image[5]);
    release = uint16_t(image[6] << 8 | image[7]);
    projectId.assign(image.begin() + 9, image.begin() + 9 + long(idLen));
    return true;
}

Firmware Board::GetFirmware() const {
    std::lock_guard lock(mutex_);
    return firmware_;
}

void Board::UpdateFirmware(const std::function<void(Firmware&)>& change) {
    std::lock_guard lock(mutex_);
    change(firmware_);
}

Bytes Board::FilePartAnswer() const {
    std::lock_guard lock(mutex_);
    return TextBytes(firmware_.fileError);
}

// An unmarked frame is a file when it carries one of the file headers with a
// length that fits the frame exactly, or starts like an application image.
bool Board::IsFile(const Bytes& req) const {
    if (req.size() >= kFileHeaderLength && IsImageFile(req))
        return GetBE32(req, 4) == req.size() - kFileHeaderLength;
    if (req.size() > kFileHeaderLength && StartsWith(req, kFileEtherCat)) {
        uint32_t len = GetBE32(req, 4);
        return len <= req.size() - kFileHeaderLength - 1 && req[req.size() - len - 1] == kFileNameEnd;
    }
    uint16_t v, r;
    std::string id;
    return ParseApplicationImage(req, v, r, id);
}

Answer Board::HandleFile(const Bytes& file, PortKind port) {
    std::lock_guard lock(mutex_);
    LogEntry log;
    log.timeMs = NowMs();
    log.port = port;
    log.count = int(file.size());
    log.request = file;
    Answer a;
    a.command = "file";
    std::string kind;
    if (!firmware_.fileError.empty()) {
        kind = "file";
        a.payload = TextBytes(firmware_.fileError);
        log.error = firmware_.fileError;
    } else if (file.size() >= kFileHeaderLength && IsImageFile(file) &&
               GetBE32(file, 4) == file.size() - kFileHeaderLength) {
        bool os = StartsWith(file, kFileOsImage);
        kind = os ? kFileOsImage : kFilePldImage;
        Bytes image(file.begin() + kFileHeaderLength, file.end());
        (os ? firmware_.osImage : firmware_.pldImage) = std::move(image);
        (os ? firmware_.hasOsImage : firmware_.hasPldImage) = true;
    } else if (IsImageFile(file)) {
        // An image whose length field disagrees with what arrived is damaged: it is
        // refused, never taken for an application image.
        kind = StartsWith(file, kFileOsImage) ? kFileOsImage : kFilePldImage;
        a.payload = TextBytes(kAnswerDamagedFile);
        log.error = kAnswerDamagedFile;
    } else if (StartsWith(file, kFileEtherCat)) {
        kind = kFileEtherCat;
        const bool whole = file.size() > kFileHeaderLength;
        uint32_t len = whole ? GetBE32(file, 4) : 0;
        if (!whole || len > file.size() - kFileHeaderLength - 1 ||
            file[file.size() - len - 1] != kFileNameEnd) {
            a.payload = TextBytes(kAnswerDamagedFile);
            log.error = kAnswerDamagedFile;
        } else {
            std::size_t bar = file.size() - len - 1;
            firmware_.etherCatFiles.emplace_back(
                std::string(file.begin() + long(kFileHeaderLength), file.begin() + long(bar)),
                Bytes(file.begin() + long(bar) + 1, file.end()));
        }
    } else {
        // Anything else is the application image, taken as it is.
        kind = "application";
        firmware_.appImage = file;
        firmware_.hasAppImage = true;
    }
    if (log.error.empty())
        ++firmware_.filesReceived;
    log.command = kind;
    Append(std::move(log));
    return a;
}

bool Board::AllowedInBootloader(const std::string& cmd) const {
    if (cmd == kCmdTest || cmd == kCmdPortQuery || cmd == kCmdCpuId || cmd == kCmdStatus || cmd == kCmdRun ||
        cmd == kCmdReset || cmd.empty())
        return true;
    if (cmd.rfind(kFnPrefix, 0) == 0)
        return true;
    // Once the application image is in, its symbols and checksums can be read.
    return firmware_.hasAppImage && (cmd == kCmdSymbols || cmd == kCmdChecksums);
}

Answer Board::HandleMF(const std::string& cmd, const Bytes& req, LogEntry& log) {
    Answer a;
    a.command = cmd;
    auto refuse = [&] {
        a.payload = TextBytes(kAnswerNoFunction);
        log.error = kAnswerNoFunction;
        return a;
    };
    if (req.size() != kFnLength)
        return refuse();
    Bytes echo;
    for (std::size_t i = 0; i < kFnLength; ++i)
        echo.push_back(uint8_t(std::tolower(req[i])));
    if (cmd == kFnBootloaderQuery) {
        // The third character of "00" + data tells that a bootloader is there.
        a.payload = echo;
        a.payload.push_back(firmware_.bootloaderPresent ? kBootloaderPresent : kNoBootloader);
        return a;
    }
    if (cmd == kFnOsDigest || cmd == kFnPldDigest) {
        bool os = cmd == kFnOsDigest;
        if (!(os ? firmware_.hasOsImage : firmware_.hasPldImage))
            return refuse();
        const Bytes& image = os ? firmware_.osImage : firmware_.pldImage;
        Md5Digest d = Md5(image.data(), image.size());
        a.payload = echo;
        a.payload.insert(a.payload.end(), d.begin(), d.end());
        return a;
    }
    if (cmd == kFnStartOsUpdate || cmd == kFnStartPldUpdate) {
        // Starting an update needs its image; the board then restarts in the bootloader.
        if (!(cmd == kFnStartOsUpdate ? firmware_.hasOsImage : firmware_.hasPldImage))
            return refuse();
        a.payload = echo;
        a.reboot = true;
        nextBootBootloader_ = true;
        return a;
    }
    return refuse();
}

void Board::RunApplication() {
    if (firmware_.hasAppImage) {
        uint16_t version = 0, release = 0;
        std::string projectId;
        if (ParseApplicationImage(firmware_.appImage, version, release, projectId)) {
            identity_.version = version;
            identity_.release = release;
            identity_.projectId = projectId;
        }
        firmware_.hasAppImage = false;
        firmware_.appImage.clear();
        // A new application starts from the table defaults of its level.
        SetInterfaceLevel(identity_.interfaceLevel);
    }
    firmware_.bootloader = false;
    status_.mode = kModeApplication;
}

} // namespace boardsim
