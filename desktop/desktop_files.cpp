/*
 * Builds the text of three desktop integration files and returns it as strings, writing nothing to
 * disk. Each builder walks codec::PictureFormats() afresh in the table's order, so a new row
 * reaches all three without a change here. The XML is put together one row at a time by MimeType,
 * with the table's text passed through Escaped, while the Qt metadata runs the table through
 * JsonList twice, for keys and for types.
 */
#include "desktop_files.h"

#include <string_view>

#include "picture_format.h"

namespace desktop_files {

namespace {

// Text for an XML attribute or element.
std::string Escaped(std::string_view text) {
  // Apostrophes pass unchanged, so an attribute built from this text must stand in double quotes.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string MimeType(const codec::PictureFormat& format) {
  std::string out = "  <mime-type type=\"" + Escaped(format.mimeType) + "\">\n";
  out += "    <comment>" + Escaped(format.description) + "</comment>\n";
  // An empty field in the table leaves its element out instead of writing an empty one.
  if (!format.descriptionJa.empty()) {
    out += "    <comment xml:lang=\"ja\">" + Escaped(format.descriptionJa) + "</comment>\n";
  }
  if (!format.acronym.empty()) out += "    <acronym>" + Escaped(format.acronym) + "</acronym>\n";
  if (!format.expandedAcronym.empty()) {
    out += "    <expanded-acronym>" + Escaped(format.expandedAcronym) + "</expanded-acronym>\n";
  }
  out += "    <generic-icon name=\"image-x-generic\"/>\n";
  if (!format.signatures.empty()) {
    out += "    <magic priority=\"60\">\n";
    // Sibling matches are alternatives: one that fits is enough.
    for (std::string_view signature : format.signatures) {
      out += "      <match type=\"string\" value=\"" + Escaped(signature) + "\" offset=\"0\"/>\n";
    }
    // The same behind a MacBinary header, whose first byte is 0.
    for (std::string_view signature : format.signatures) {
      // A nested match counts only together with the one around it, so the zero byte and the
      // signature at 128, just past the header, are both required.
      out += "      <match type=\"byte\" value=\"0\" offset=\"0\">\n        <match type=\"string\" value=\"" +
             Escaped(signature) + "\" offset=\"128\"/>\n      </match>\n";
    }
    out += "    </magic>\n";
  }
  for (std::string_view extension : format.extensions) {
    out += "    <glob pattern=\"*." + Escaped(extension) + "\"/>\n";
  }
  return out + "  </mime-type>\n";
}

// Asks item for every extension index of a row, or just for index 0 when everyExtension is false.
// The text goes between the quotes unescaped, so it must hold no quote or backslash.
std::string JsonList(std::string_view (*item)(const codec::PictureFormat&, size_t), bool everyExtension) {
  std::string out;
  for (const codec::PictureFormat* format : codec::PictureFormats()) {
    const size_t count = everyExtension ? format->extensions.size() : 1;
    for (size_t i = 0; i < count; ++i) out += std::string(out.empty() ? "" : ", ") + "\"" + std::string(item(*format, i)) + "\"";
  }
  return out;
}

}  // namespace

std::string MimeInfoXml() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- The picture types the mag tool and the plug-ins read, each known by\n"
      "     name in either case and, whatever the name, by the signature every such\n"
      "     file begins with. Written from the codec's format table. -->\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const codec::PictureFormat* format : codec::PictureFormats()) out += MimeType(*format);
  return out + "</mime-info>\n";
}

std::string ThumbnailerEntry() {
  std::string types;
  for (const codec::PictureFormat* format : codec::PictureFormats()) types += std::string(format->mimeType) + ";";
  // The program that runs the thumbnailer replaces %s with the size in pixels, %i with the input
  // path and %o with the output path.
  return "[Thumbnailer Entry]\nTryExec=mag\nExec=mag thumbnail --size %s %i %o\nMimeType=" + types + "\n";
}

// Qt picks the plug-in by these keys (a file name's extension) and types.
std::string QtPluginJson() {
  const std::string keys =
      JsonList([](const codec::PictureFormat& format, size_t i) { return format.extensions[i]; }, true);
  const std::string types =
      JsonList([](const codec::PictureFormat& format, size_t) { return format.mimeType; }, false);
  return "{\n    \"Keys\": [ " + keys + " ],\n    \"MimeTypes\": [ " + types + " ]\n}\n";
}

}  // namespace desktop_files
