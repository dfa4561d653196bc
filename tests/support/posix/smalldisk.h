#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

// A real, tiny file system (a tmpfs of Size bytes) mounted at Path, so that
// writes fail as on a full disk: the kernel's ENOSPC, not a stand-in.
// Mounting needs root; Mounted() says whether it worked.
class TSmallDisk {
public:
    TSmallDisk(std::string APath, std::size_t Size) : Path(std::move(APath)) {
        ::mkdir(Path.c_str(), 0755);
        const std::string options = "size=" + std::to_string(Size) + ",mode=0755";
        IsMounted = ::mount("tavimor-test", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~TSmallDisk() {
        if (IsMounted)
            ::umount2(Path.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return IsMounted; }
    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }

    std::string Path;

private:
    bool IsMounted = false;
};
