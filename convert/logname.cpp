#include "logname.h"

#include "fileio.h"

std::string OutputPath(std::string_view Path, std::string_view Folder) {
    std::string result;
    std::string_view name = Path;
    if (!Folder.empty()) {
        name = Path.substr(FileNameStart(Path));
        result = Folder;
        // A folder that ends in a separator ("dir/", "/", "C:\", "C:")
        // takes the name as it is.
        if (FileNameStart(Folder) != Folder.size())
            result += '/';
    }
    result += name.substr(0, name.size() - FileExtension(name).size());
    result += ".log";
    return result;
}
