#pragma once

#include <string>
#include <string_view>
#include <vector>

// The files and folders on this machine that a dragged text/uri-list names,
// in list order, each as the bytes of its path. File names here are bytes
// in whatever encoding they were made with (often Shift-JIS), so the
// percent-escapes are undone into bytes and nothing is ever read as UTF-8.
// A file URL is local when it has no host, "localhost" or HostName (this
// machine's name); entries that are not local files, or are malformed, are
// left out rather than guessed at.
std::vector<std::string> LocalPathsFromUriList(std::string_view UriList, std::string_view HostName);
