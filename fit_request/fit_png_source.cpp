#include "fit_request/fit_png_source.h"

#include <string>

#include "cli_shared/standard_stream_path.h"
#include "fit/as_it_is.h"
#include "fit/trim.h"
#include "fit_request/fit_report.h"
#include "fit_request/hex_color.h"
#include "im0/c_source.h"
#include "im0/data_size.h"
#include "im0/encode_im0.h"
#include "im0/image_text.h"
#include "im0/layout.h"
#include "platform/file_replacement.h"
#include "platform/wide_text.h"

namespace palvex {

TextFormat TextFormatOf(FitFormat format) {
  switch (format) {
    case FitFormat::kDecimal: return TextFormat::kDecimal;
    case FitFormat::kHexadecimal: return TextFormat::kHexadecimal;
    default: return TextFormat::kCommandFile;
  }
}

std::string CArrayName(const std::wstring& input_path) {
  if (IsStandardStream(input_path)) return "stdin";
  std::wstring name = input_path.substr(platform::FolderOf(input_path).size());
  // "a.b.png" is named a_b; a name that starts with its only dot keeps it (".png" -> _png).
  if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
    name.resize(dot);
  }
  return CIdentifier(platform::EncodeBytes(name));
}

std::optional<std::string> FittedText(IndexedImage& image, FitFormat format,
                                      const std::wstring& input_path) {
  if (format != FitFormat::kCSource) return Im0TextOf(image, TextFormatOf(format));
  const std::optional<Im0Data> data = EncodeIm0(image);
  if (!data) return std::nullopt;
  return FormatIm0CSource(*data, CArrayName(input_path));
}

Extent LeastWorkingSize(const FitSettings& settings) {
  const std::optional<Extent>& size = settings.options.size;
  return size ? fit::TransformedExtent(*size, settings.transform) : Extent{};
}

std::optional<fit::BackgroundChoice> ChosenBackground(const PngSource& source,
                                                      const BackgroundSpec& given) {
  if (!given.automatic) return std::nullopt;
  return fit::ChooseBackground(source.pixels);
}

namespace {

// The conversion commands' own image of the file, when they read it: the engine writes
// exactly it when the image fits as it is. A transformed picture is no longer theirs.
const IndexedImage* ConvertersImage(const PngSource& source, const FitSettings& settings) {
  return source.indexed_available && !source.transparent && settings.transform.IsIdentity()
             ? &source.indexed
             : nullptr;
}

// The picture that is fitted, and its size before its margin was cut, when it was.
struct Picture {
  RgbImage image;
  std::optional<Extent> uncut;
};

// Whether the picture is written as it is (see fit::FitAsItIs), whatever the palette.
bool FitsAsItIs(const RgbImage& picture, const IndexedImage* converted,
                fit::FitOptions options) {
  options.palette.reset();
  options.keep_whole_palette = false;
  return fit::FitAsItIs(picture, converted, options).has_value();
}

// The source on `background`, turned as the settings say, its margin cut when --trim asks and
// the whole picture does not fit as it is: trimming is for a picture that has to be shrunk,
// and never makes a different image of one that is written without loss. That test leaves
// any palette aside, so that the pictures a set's shared palette is chosen from are the ones
// then fitted with it.
Picture PreparePicture(const PngSource& source, const FitSettings& settings, Rgb8 background) {
  RgbImage flattened = fit::Flatten(source.pixels, background);
  if (!settings.trim) return {fit::Transformed(std::move(flattened), settings.transform), {}};
  RgbImage whole = fit::Transformed(flattened, settings.transform);
  const std::optional<fit::MarginCut> cut =
      fit::FindMarginCut(source.pixels, LeastWorkingSize(settings));
  if (!cut || FitsAsItIs(whole, ConvertersImage(source, settings), settings.options)) {
    return {std::move(whole), {}};
  }
  const Extent uncut{whole.width, whole.height};
  return {fit::Transformed(fit::CutOut(flattened, *cut), settings.transform), uncut};
}

}  // namespace

RgbImage PictureToFit(const PngSource& source, const FitSettings& settings) {
  const std::optional<fit::BackgroundChoice> chosen =
      ChosenBackground(source, settings.background);
  return PreparePicture(source, settings, chosen ? chosen->color : settings.background.color)
      .image;
}

Expected<FittedSource> FitPngSource(const PngSource& source, const FitSettings& settings) {
  const std::optional<Extent>& size = settings.options.size;
  const Extent input = fit::TransformedExtent({source.width, source.height}, settings.transform);
  if (size && (size->width > input.width || size->height > input.height)) {
    const bool turned = input.width != source.width;
    return Problem("--size " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                   " is larger than the input" + (turned ? " rotated" : "") + " (" +
                   std::to_string(input.width) + "x" + std::to_string(input.height) + ")");
  }

  FittedSource fit;
  const std::optional<fit::BackgroundChoice> chosen =
      ChosenBackground(source, settings.background);
  const Rgb8 background = chosen ? chosen->color : settings.background.color;
  if (chosen) {
    fit.background_line = HexColor(background) + " (auto: " + chosen->reason + ")";
    fit.background_reason = chosen->reason;
  } else {
    fit.background_line = HexColor(background);
  }
  fit.background = background;
  if (!source.transparent) fit.background_line.reset();
  Picture picture = PreparePicture(source, settings, background);
  fit.flattened = std::move(picture.image);
  fit.uncut = picture.uncut;
  const IndexedImage* converted = picture.uncut ? nullptr : ConvertersImage(source, settings);
  // The engine's own form, a value or one line, becomes the front ends' one.
  std::string error;
  std::optional<fit::FitOutcome> outcome =
      fit::FitImage(fit.flattened, settings.options, error, converted);
  if (!outcome) return Problem(error);
  const IndexedImage& image = outcome->image;
  // The engine's promise, checked where a broken one would cost the user a device command.
  if (image.color_num < 1 || image.color_num > 256 || DataSize(image) > settings.options.budget ||
      image.width < 1 || image.height < 1 || image.width > im0::kMaxSide ||
      image.height > im0::kMaxSide) {
    return Problem("The fitted image does not meet the budget of " +
                   std::to_string(settings.options.budget) + " bytes");
  }
  fit.outcome = std::move(*outcome);
  if (fit.uncut) {
    fit.outcome.choice = "margins cut: " + std::to_string(fit.uncut->width) + "x" +
                         std::to_string(fit.uncut->height) + " to " +
                         std::to_string(fit.flattened.width) + "x" +
                         std::to_string(fit.flattened.height) + "; " + fit.outcome.choice;
  }
  return fit;
}

std::wstring FittedSourceReport(const FittedSource& fit, const PngSource& source,
                                const FitSettings& settings, const std::wstring& input_name,
                                const std::wstring& output_name) {
  FitReportFacts facts;
  facts.input_name = input_name;
  facts.source = &source;
  facts.background = fit.background_line;
  facts.result = &fit.outcome.image;
  facts.bytes = DataSize(fit.outcome.image);
  facts.budget = settings.options.budget;
  facts.mean_oklab_error = fit.outcome.mean_oklab_error;
  facts.luma_ssim = fit.outcome.luma_ssim;
  facts.transform = settings.transform;
  facts.choice = fit.outcome.choice;
  facts.output_name = output_name;
  return FitReport(facts);
}

}  // namespace palvex
