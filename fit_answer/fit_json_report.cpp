/*
 * Builds the JSON report of a run by driving one JsonWriter through the version, the options, an
 * entry for each file and the totals. The helpers share that writer and add whole key and value
 * pairs to the object their caller has opened, so the order of calls is the order of members in
 * the output. A stage that a file did not reach is written as null and not left out, so a file's
 * entry has the same members whether it was written or failed.
 */
#include "fit_answer/fit_json_report.h"

#include <string_view>

#include "cli_shared/version_text.h"
#include "fit_answer/json_writer.h"
#include "fit_request/hex_color.h"
#include "platform/wide_text.h"
#include "png/color_type_names.h"

namespace palvex {
namespace {

// The version as --version states it: "palvex Version v1.0.0" gives "1.0.0".
std::string Version() {
  const std::string text = platform::EncodeBytes(VersionText());
  // The search minds case, so the " V" of " Version" is passed over and the match is the space
  // before "v1.0.0"; the 2 added below skips that space and the v.
  const std::size_t start = text.find(" v");
  const std::size_t end = text.find('\n');
  // Text without the mark or without a line end is returned whole. A line end before the mark is
  // turned away too, as the unsigned length below would wrap around.
  if (start == std::string::npos || end == std::string::npos || end < start) return text;
  return text.substr(start + 2, end - start - 2);
}

const char* FormatName(FitFormat format) {
  switch (format) {
    case FitFormat::kHexadecimal: return "hex";
    case FitFormat::kDecimal: return "dec";
    case FitFormat::kPng: return "png";
    case FitFormat::kCSource: return "c";
    // Any format not listed above is reported as "cmd", so a new one needs its own case to get a
    // name of its own.
    default: return "cmd";
  }
}

std::string_view ColorTypeName(std::uint8_t color_type) {
  const ColorTypeNames* names = NamesOfColorType(color_type);
  return names ? names->json : "unknown";
}

// The file's problems, one a line.
std::string ProblemText(const std::vector<FileProblem>& problems) {
  // Lines of libpng and of palvex are joined alike, without the "Error... " that PrintedProblems
  // adds: "a" and "b" give "a\nb".
  std::string text;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) text += '\n';
    text += problems[i].text;
  }
  // As the lines read once printed: a name that ends in a line end leaves no empty last line.
  while (text.ends_with('\n')) text.pop_back();
  return text;
}

void WriteOptions(JsonWriter& json, const FitSettings& settings) {
  const fit::FitOptions& options = settings.options;
  json.Key("options");
  json.BeginObject();
  json.Key("format");
  json.Bytes(FormatName(settings.format));
  json.Key("budget");
  json.Integer(options.budget);
  json.Key("size");
  // A size, colour count or palette that is not set is written as null, so its key is still there,
  // unlike downscale and trim, which appear only when they are in use.
  if (options.size) {
    json.BeginObject();
    json.Key("width");
    json.Integer(options.size->width);
    json.Key("height");
    json.Integer(options.size->height);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("colors");
  if (options.colors) {
    json.Integer(*options.colors);
  } else {
    json.Null();
  }
  json.Key("background");
  // In automatic mode there is no single colour to state for the run; the one used for a file is
  // in that file's own "background".
  if (settings.background.automatic) {
    json.Bytes("auto");
  } else {
    json.Bytes(HexColor(settings.background.color));
  }
  json.Key("dither");
  json.Bytes(options.dither == fit::Dither::kDiffusion ? "diffusion" : "none");
  // Only the plain average, which is not the default, so that other reports keep their bytes.
  if (options.downscale == fit::Downscale::kArea) {
    json.Key("downscale");
    json.Bytes("area");
  }
  json.Key("palette");
  if (options.palette) {
    json.BeginArray();
    for (const Rgb8 color : *options.palette) {
      json.Bytes(HexColor(color));
    }
    json.EndArray();
  } else {
    json.Null();
  }
  // Only when asked, so that the reports of runs without it keep every byte they had.
  if (settings.trim) {
    json.Key("trim");
    json.Boolean(true);
  }
  json.Key("invert");
  json.Boolean(settings.transform.invert);
  json.Key("rotate");
  json.Integer(fit::Degrees(settings.transform.rotation));
  json.Key("flip");
  json.Bytes(fit::FlipName(settings.transform.flip));
  json.Key("shared_palette");
  json.Boolean(settings.shared_palette);
  json.Key("recursive");
  json.Boolean(settings.recursive);
  json.EndObject();
}

// "input": what the file was, once read.
void WriteInput(JsonWriter& json, const FileOutcome& file) {
  json.Key("input");
  // Until the file is read its fields hold their defaults, and null keeps a width and height of 0
  // from passing for facts.
  if (!file.read) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("width");
  json.Integer(file.width);
  json.Key("height");
  json.Integer(file.height);
  json.Key("color_type");
  json.Bytes(ColorTypeName(file.color_type));
  json.Key("bit_depth");
  json.Integer(file.bit_depth);
  json.Key("interlaced");
  json.Boolean(file.interlaced);
  json.Key("transparent");
  json.Boolean(file.transparent);
  json.EndObject();
}

// "background": what an input with transparency was flattened onto, and why when chosen.
void WriteBackground(JsonWriter& json, const FileOutcome& file) {
  json.Key("background");
  // Null covers two cases: an opaque input, and a file that failed before it was fitted.
  if (!file.background) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("color");
  json.Bytes(*file.background);
  json.Key("reason");
  if (file.background_reason) {
    json.Bytes(*file.background_reason);
  } else {
    json.Null();
  }
  json.EndObject();
}

// "result", "quality" and "choice": the fitted image, once fitted.
void WriteFit(JsonWriter& json, const FileOutcome& file) {
  json.Key("result");
  // All three keys are written here as well, so that an unfitted file lacks values but not
  // members.
  if (!file.fitted) {
    json.Null();
    json.Key("quality");
    json.Null();
    json.Key("choice");
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("width");
  json.Integer(file.result_width);
  json.Key("height");
  json.Integer(file.result_height);
  json.Key("colors");
  json.Integer(file.colors);
  json.Key("bits_per_index");
  json.Integer(file.bits_per_index);
  json.Key("bytes");
  json.Integer(file.bytes);
  json.Key("budget");
  json.Integer(file.budget);
  json.EndObject();
  json.Key("quality");
  json.BeginObject();
  json.Key("oklab_error");
  // Four decimals, so 0.98766 is written as 0.9877; a value that is not finite comes out as null.
  json.Fixed(file.oklab_error, 4);
  json.Key("luma_ssim");
  json.Fixed(file.luma_ssim, 4);
  json.EndObject();
  json.Key("choice");
  json.Bytes(file.choice);
}

// "output" and "preview": where the file's results are, once written.
void WriteOutputPaths(JsonWriter& json, const FileOutcome& file) {
  json.Key("output");
  // The path says where the result is meant to go, so it is reported only once the file is in
  // place.
  if (file.written) {
    json.String(file.output_path);
  } else {
    json.Null();
  }
  json.Key("preview");
  // Null here means either that no preview path was set or that the file was not written.
  if (file.written && file.preview_path) {
    json.String(*file.preview_path);
  } else {
    json.Null();
  }
}

// One file's entry: its path and status, then each step it came through.
void WriteFile(JsonWriter& json, const FileOutcome& file) {
  json.BeginObject();
  json.Key("path");
  json.String(file.input_path);
  json.Key("status");
  json.Bytes(file.written ? "written" : "failed");
  WriteInput(json, file);
  WriteBackground(json, file);
  WriteFit(json, file);
  WriteOutputPaths(json, file);
  json.Key("error");
  // A written file may still hold libpng's warnings among its problems. They are left out here, so
  // that "error" is null exactly when the status is "written".
  if (file.written) {
    json.Null();
  } else {
    json.Bytes(ProblemText(file.problems));
  }
  json.EndObject();
}

}  // namespace

std::string FitJsonReport(const FitSettings& settings, const std::vector<FileOutcome>& files) {
  JsonWriter json;
  json.BeginObject();
  json.Key("palvex");
  json.Bytes(Version());
  WriteOptions(json, settings);
  json.Key("files");
  json.BeginArray();
  std::int64_t written = 0;
  for (const FileOutcome& file : files) {
    WriteFile(json, file);
    written += file.written ? 1 : 0;
  }
  json.EndArray();
  json.Key("summary");
  json.BeginObject();
  json.Key("files");
  json.Integer(static_cast<std::int64_t>(files.size()));
  json.Key("written");
  json.Integer(written);
  json.Key("failed");
  // Taken as the rest, so the two counts add up to "files": 5 files with 3 written give 2 failed.
  json.Integer(static_cast<std::int64_t>(files.size()) - written);
  json.EndObject();
  json.EndObject();
  return json.Finish();
}

}  // namespace palvex
