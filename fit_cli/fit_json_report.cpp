/*
 * Builds the JSON report of a run as one string: the version, the options asked for, an entry per
 * input and a closing summary. FitJsonReport owns the JsonWriter and passes it by reference to
 * WriteOptions and WriteFile, which append to it in turn, so the order of calls is the order of
 * the text. What is unknown or was not asked for is written as null rather than left out, so a
 * reader finds the same keys whatever happened to a file.
 */
#include "fit_cli/fit_json_report.h"

#include "cli_shared/version_text.h"
#include "fit_cli/json_writer.h"
#include "fit_request/hex_color.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

// The version as --version states it: "palvex Version v1.0.0" gives "1.0.0".
std::string Version() {
  // The search for " v" is case sensitive, so it passes over " Version" and stops at the space in
  // front of "v1.0.0". With a newline at 21 and that space at 14, the result starts at 16 and is
  // 21 - 14 - 2 = 5 long.
  const std::string text = platform::EncodeBytes(VersionText());
  const std::size_t start = text.find(" v");
  const std::size_t end = text.find('\n');
  // Text of another shape is reported whole. Past this check the length cannot wrap below zero,
  // since the character after `start` is the "v" and the newline lies beyond it.
  if (start == std::string::npos || end == std::string::npos || end < start) return text;
  return text.substr(start + 2, end - start - 2);
}

// Gives the same words that --format takes; the default case covers the command file.
const char* FormatName(FitFormat format) {
  switch (format) {
    case FitFormat::kHexadecimal: return "hex";
    case FitFormat::kDecimal: return "dec";
    case FitFormat::kPng: return "png";
    default: return "cmd";
  }
}

// The numbers are the colour types of the PNG format; a number PNG does not define gives
// "unknown".
const char* ColorTypeName(int color_type) {
  switch (color_type) {
    case 0: return "grey";
    case 2: return "rgb";
    case 3: return "palette";
    case 4: return "grey_alpha";
    case 6: return "rgba";
    default: return "unknown";
  }
}

// The error lines printed for a file, without their "Error... " marks, one a line.
std::string ErrorText(const std::string& printed) {
  std::string text = printed;
  // `at` stays put after an erase, so a mark that moves up to the line start is removed as well,
  // while a mark inside a line is stepped over and kept. "Error... A\nError... B\n" becomes "A\nB"
  // once the final newline is popped.
  for (std::size_t at = 0; (at = text.find("Error... ", at)) != std::string::npos;) {
    if (at == 0 || text[at - 1] == '\n') {
      text.erase(at, 9);
    } else {
      at += 9;
    }
  }
  while (text.ends_with('\n')) text.pop_back();
  return text;
}

void WriteOptions(JsonWriter& json, const FitRequest& request) {
  json.Key("options");
  json.BeginObject();
  json.Key("format");
  json.Bytes(FormatName(request.format));
  json.Key("budget");
  json.Integer(request.options.budget);
  // Null here means fit was left to choose; the size it settled on stands in each fitted file's
  // "result". "colors" works the same way.
  json.Key("size");
  if (request.options.size) {
    json.BeginObject();
    json.Key("width");
    json.Integer(request.options.size->width);
    json.Key("height");
    json.Integer(request.options.size->height);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("colors");
  if (request.options.colors) {
    json.Integer(*request.options.colors);
  } else {
    json.Null();
  }
  json.Key("background");
  if (request.background.automatic) {
    json.Bytes("auto");
  } else {
    json.Bytes(HexColor(request.background.color));
  }
  json.Key("dither");
  json.Bytes(request.options.dither == fit::Dither::kDiffusion ? "diffusion" : "none");
  json.Key("palette");
  if (request.options.palette) {
    json.BeginArray();
    for (const Rgb8 color : *request.options.palette) {
      json.Bytes(HexColor(color));
    }
    json.EndArray();
  } else {
    json.Null();
  }
  json.Key("shared_palette");
  json.Boolean(request.shared_palette);
  json.Key("recursive");
  json.Boolean(request.recursive);
  json.EndObject();
}

// Reading, fitting and writing are reported separately, so the entry shows how far a file got. One
// that was fitted but could not be written has "input" and "result" filled in, status "failed", a
// null "output" and its message in "error".
void WriteFile(JsonWriter& json, const FileOutcome& file) {
  json.BeginObject();
  json.Key("path");
  json.String(file.input_path);
  json.Key("status");
  json.Bytes(file.written ? "written" : "failed");
  json.Key("input");
  if (file.read) {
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
  } else {
    json.Null();
  }
  json.Key("background");
  if (file.background) {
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
  } else {
    json.Null();
  }
  json.Key("result");
  if (file.fitted) {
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
    json.Fixed(file.oklab_error, 4);
    json.Key("luma_ssim");
    json.Fixed(file.luma_ssim, 4);
    json.EndObject();
    json.Key("choice");
    json.Bytes(file.choice);
  } else {
    // "quality" and "choice" are siblings of "result", so they need their own nulls when there is
    // no fit.
    json.Null();
    json.Key("quality");
    json.Null();
    json.Key("choice");
    json.Null();
  }
  json.Key("output");
  if (file.written) {
    json.String(file.output_path);
  } else {
    json.Null();
  }
  json.Key("preview");
  // The path is set as soon as a preview is asked for, so `written` must be checked too, or a
  // failed file would name a preview that was not made.
  if (file.written && file.preview_path) {
    json.String(*file.preview_path);
  } else {
    json.Null();
  }
  json.Key("error");
  // A written file reports null even when `errors` holds lines.
  if (file.written) {
    json.Null();
  } else {
    json.Bytes(ErrorText(file.errors));
  }
  json.EndObject();
}

}  // namespace

std::string FitJsonReport(const FitRequest& request, const std::vector<FileOutcome>& files) {
  JsonWriter json;
  json.BeginObject();
  json.Key("palvex");
  json.Bytes(Version());
  WriteOptions(json, request);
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
  // The size is cast before subtracting to keep the sum signed: 3 files with 2 written give 1
  // failed, and an empty list gives zeros.
  json.Integer(static_cast<std::int64_t>(files.size()) - written);
  json.EndObject();
  json.EndObject();
  return json.Finish();
}

}  // namespace palvex
