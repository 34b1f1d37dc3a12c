#include "input_members.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "mag_contents.h"

namespace magtool {

namespace {

namespace fs = std::filesystem;

bool HasMagExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".MAG";
}

InputFile Unreadable(const std::string& argument, std::string reason) {
  InputFile input;
  input.shown = argument;
  input.error = std::move(reason);
  return input;
}

InputFile LooseFile(const std::string& path) {
  InputFile input;
  input.shown = path;
  input.hostPath = path;
  input.outputDirectory = fs::path(path).parent_path().string();
  input.outputStem = fs::path(path).stem().string();
  if (!IsStandardStream(path)) input.identity = IdentityOf(path);
  return input;
}

// The MAG files under folder, each named by its path below it; the walk
// does not follow links to other folders, so it always ends.
void ExpandFolder(const std::string& folder, std::vector<InputFile>* inputs) {
  std::vector<fs::path> found;
  std::error_code failure;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, failure);
  for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
    std::error_code kind;
    if (!walk->is_directory(kind) && HasMagExtension(walk->path().filename().string())) found.push_back(walk->path());
  }
  if (failure) {
    inputs->push_back(Unreadable(folder, "cannot list the folder: " + failure.message()));
    return;
  }
  if (found.empty()) {
    inputs->push_back(Unreadable(folder, "no MAG files in the folder"));
    return;
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& path : found) {
    InputFile input = LooseFile(path.string());
    input.outputDirectory = folder;
    input.outputStem = path.lexically_relative(folder).replace_extension().string();
    inputs->push_back(std::move(input));
  }
}

}  // namespace

std::vector<InputFile> ExpandArguments(const std::vector<std::string>& arguments) {
  std::vector<InputFile> inputs;
  for (const std::string& argument : arguments) {
    struct stat status {};
    if (!IsStandardStream(argument) && stat(argument.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      ExpandFolder(argument, &inputs);
    } else {
      inputs.push_back(LooseFile(argument));
    }
  }
  return inputs;
}

std::vector<FileIdentity> IdentitiesOf(const std::vector<InputFile>& inputs) {
  std::vector<FileIdentity> identities;
  for (const InputFile& input : inputs) {
    if (input.identity) identities.push_back(*input.identity);
  }
  return identities;
}

bool ReadInput(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error) {
  if (!input.error.empty()) {
    *error = input.error;
    return false;
  }
  return ReadFileBytes(input.hostPath, bytes, error);
}

}  // namespace magtool
