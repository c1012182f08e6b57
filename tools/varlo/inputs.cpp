#include "inputs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace varlo_tool {

namespace {

// The image files a folder contributes, and PDF documents when every page is read.
const char *const kImageExtensions[] = {".png", ".jpg", ".jpeg", ".tif", ".tiff",
                                        ".pbm", ".pgm", ".ppm",  ".pnm"};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isImageName(const fs::path &path, bool pdf = false) {
  const std::string extension = lower(path.extension().string());
  for (const char *known : kImageExtensions)
    if (extension == known) return true;
  return pdf && extension == ".pdf";
}

// The file name of an image without its image extension; any other name keeps its extension,
// so that the molfile can never take the image's own name.
std::string stemOf(const std::string &image) {
  const fs::path name = fs::path(image).filename();
  return isImageName(name) ? name.stem().string() : name.string();
}

// The images of a folder in name order, or false when it cannot be listed.
bool listFolder(const std::string &folder, bool pdf, std::vector<std::string> &images) {
  std::error_code error;
  std::vector<std::string> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && isImageName(it->path(), pdf))
      found.push_back(it->path().string());
  }
  if (error) return false;
  std::sort(found.begin(), found.end());
  images.insert(images.end(), found.begin(), found.end());
  return true;
}

bool makeFolder(const std::string &folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error && fs::is_directory(folder, error)) return true;
  std::fprintf(stderr, "varlo: cannot create the folder %s\n", folder.c_str());
  return false;
}

bool isFolderName(const std::string &path) {
  std::error_code error;
  return (!path.empty() && path.back() == '/') || fs::is_directory(path, error);
}

// Two different images whose results would land in the same file: the second would overwrite
// the first.
int checkDistinct(const std::vector<Input> &inputs, std::string Input::*field, const char *what) {
  std::map<std::string, const std::string *> owner;
  for (const Input &input : inputs) {
    const std::string &target = input.*field;
    if (target.empty()) continue;
    auto [it, fresh] = owner.emplace(target, &input.path);
    if (!fresh && *it->second != input.path)
      return usageError(std::string("two images would write the same ") + what + " " + target +
                        ": " + *it->second + " and " + input.path);
  }
  return -1;
}

}  // namespace

int makePlan(const Options &options, Plan &plan) {
  std::vector<std::string> images;
  bool folders = false;
  for (const std::string &given : options.inputs) {
    std::error_code error;
    if (given != "-" && fs::is_directory(given, error)) {
      folders = true;
      const size_t before = images.size();
      if (!listFolder(given, options.all, images))
        return usageError("cannot list the folder " + given);
      if (images.size() == before) std::fprintf(stderr, "varlo: no image in %s\n", given.c_str());
    } else {
      images.push_back(given);
    }
  }
  if (images.empty()) return usageError("no image found");
  plan.batch = folders || options.inputs.size() > 1;
  if (plan.batch && std::count(images.begin(), images.end(), "-") > 0)
    return usageError("\"-\" (standard input) can only be the one image");
  if (plan.batch && !options.overlay.empty())
    return usageError("--overlay names the picture of one image; use --overlay-dir for several");

  if (options.all) {
    // Every structure is a record of one stream: SD text or JSON lines.
    if (!options.output.empty())
      return usageError("--all writes SD records to standard output or --sdf FILE, not -o");
    if (!options.overlay.empty() || !options.overlayDir.empty())
      return usageError("--all draws no overlays");
    plan.molfileToStdout = !options.json && options.sdf.empty();
    for (const std::string &image : images) plan.inputs.push_back(Input{image, "", ""});
    return -1;
  }

  // -o names a file for one image, unless it names a folder; for several it is a folder.
  const bool outputFolder = !options.output.empty() && (plan.batch || isFolderName(options.output));
  const bool nextToImages =
      plan.batch && options.output.empty() && !options.json && options.sdf.empty();
  plan.molfileToStdout =
      !plan.batch && options.output.empty() && !options.json && options.sdf.empty();
  for (const std::string &image : images) {
    Input input;
    input.path = image;
    const std::string stem = image == "-" ? std::string("stdin") : stemOf(image);
    if (outputFolder)
      input.molfile = (fs::path(options.output) / (stem + ".mol")).string();
    else if (!options.output.empty())
      input.molfile = options.output;
    else if (nextToImages)
      input.molfile = (fs::path(image).parent_path() / (stem + ".mol")).string();
    if (!options.overlay.empty())
      input.overlay = options.overlay;
    else if (!options.overlayDir.empty())
      input.overlay = (fs::path(options.overlayDir) / (stem + ".overlay.png")).string();
    plan.inputs.push_back(input);
  }
  int status = checkDistinct(plan.inputs, &Input::molfile, "molfile");
  if (status < 0) status = checkDistinct(plan.inputs, &Input::overlay, "overlay");
  if (status >= 0) return status;
  if (outputFolder && !makeFolder(options.output)) return kExitFailure;
  if (!options.overlayDir.empty() && !makeFolder(options.overlayDir)) return kExitFailure;
  return -1;
}

}  // namespace varlo_tool
