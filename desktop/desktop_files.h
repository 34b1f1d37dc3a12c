// The desktop's files about the picture formats, written from the codec's
// format table: the shared-mime-info package (each type's names, glob and
// signature), the thumbnailer entry, and the Qt plug-in's metadata (the
// format keys and MIME types it answers for).
#pragma once

#include <string>

namespace desktop_files {

std::string MimeInfoXml();
std::string ThumbnailerEntry();
std::string QtPluginJson();

}  // namespace desktop_files
