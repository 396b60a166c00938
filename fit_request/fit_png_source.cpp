/*
 * Connects the front ends of the fit command with the fitting engine. PngSource and FitSettings
 * are translated into the engine's own types, and both PictureToFit and FitPngSource use the same
 * two translations, so a shared palette is chosen from pictures prepared with the same settings as
 * the fitted ones. FitPngSource returns the checked result; FittedText turns an image into the
 * text to write, as IM0 text or as C source.
 */
#include "fit_request/fit_png_source.h"

#include <string>
#include <utility>

#include "cli_shared/standard_stream_path.h"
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
  // Drops as many leading characters as the folder part has, leaving the file name.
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
  // C source is made from the encoded bytes, so a failed encoding ends here, before a name is
  // made.
  const std::optional<Im0Data> data = EncodeIm0(image);
  if (!data) return std::nullopt;
  return FormatIm0CSource(*data, CArrayName(input_path));
}

Extent LeastWorkingSize(const FitSettings& settings) {
  return fit::LeastSourceSize(settings.options, settings.transform);
}

namespace {

fit::PictureOptions PictureOptionsOf(const FitSettings& settings) {
  fit::PictureOptions picture;
  // Left unset for an automatic background, which leaves the choice to the engine.
  if (!settings.background.automatic) picture.background = settings.background.color;
  picture.transform = settings.transform;
  picture.trim = settings.trim;
  return picture;
}

fit::SourcePicture SourcePictureOf(const PngSource& source) {
  // The indexed form is passed only for a picture without transparency. The pointer refers into
  // source, which therefore has to outlive the returned value.
  return {source.pixels, {source.width, source.height},
          source.indexed_available && !source.transparent ? &source.indexed : nullptr};
}

}  // namespace

RgbImage PictureToFit(const PngSource& source, const FitSettings& settings) {
  // Only the image is taken from what PreparePicture returns; FitPngSource does not reuse it but
  // hands the source to the engine again.
  return fit::PreparePicture(SourcePictureOf(source), PictureOptionsOf(settings),
                             settings.options)
      .image;
}

Expected<FittedSource> FitPngSource(const PngSource& source, const FitSettings& settings) {
  // The one refusal that concerns one option alone, made here so that it names it.
  if (std::string larger = fit::CheckSizeAgainstSource({source.width, source.height},
                                                       settings.transform, settings.options.size);
      !larger.empty()) {
    return Problem(std::move(larger)).About("--size");
  }
  // The engine's own form, a value or one line, becomes the front ends' one.
  std::string error;
  std::optional<fit::PictureFit> fitted =
      fit::FitPicture(SourcePictureOf(source), PictureOptionsOf(settings), settings.options, error);
  if (!fitted) return Problem(error);
  const IndexedImage& image = fitted->outcome.image;
  // The engine's promise, checked where a broken one would cost the user a device command.
  if (image.color_num < 1 || image.color_num > 256 || DataSize(image) > settings.options.budget ||
      image.width < 1 || image.height < 1 || image.width > im0::kMaxSide ||
      image.height > im0::kMaxSide) {
    return Problem("The fitted image does not meet the budget of " +
                   std::to_string(settings.options.budget) + " bytes");
  }
  FittedSource fit;
  fit.background = fitted->picture.background;
  fit.background_reason = fitted->picture.background_reason;
  // The moves come after the checks above, because image refers to fitted->outcome, whose contents
  // the last move hands on.
  fit.flattened = std::move(fitted->picture.image);
  fit.outcome = std::move(fitted->outcome);
  return fit;
}

}  // namespace palvex
