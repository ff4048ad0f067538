/*
 * Turns the two Pixels boxes, as typed, into the options thumbnails are made with and the texts
 * that explain them. Each side is first classified on its own by Read. Only sides that count reach
 * the options, and the engine's box is computed from those options, so the texts describe the size
 * really used. Tooltips and notice share that box sentence and the wording of Reason. Nothing is
 * kept between calls.
 */
#include "ui/thumbnail_pixels.h"

#include "index/formats.h"
#include "index/thumbnail_box.h"
#include "ui/paths.h"

namespace corvane::ui {

namespace {

// A value typed in a box shows in a tooltip or a message at most this long.
constexpr size_t kShownChars = 20;

struct Side {
    enum class Use { kFull, kCounts, kEmpty, kZero, kTooLarge, kNotNumber };
    Use use = Use::kFull;
    int pixels = 0;     // with kCounts
    std::string shown;  // the value as typed, blanks trimmed, cut short when long
};

std::string Shown(const std::string& text) {
    const size_t cut = AfterCharacters(text, kShownChars);
    return cut < text.size() ? text.substr(0, cut) + "..." : text;
}

// The checks run in a fixed order: the number is converted only once the text is known to be
// digits with one above zero. A side not chosen returns before its text is looked at, so it never
// causes a message.
Side Read(bool chosen, const std::string& text) {
    Side side;
    if (!chosen) return side;
    // Blanks around the number count for nothing, as for the page's thumbnails.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        side.use = Side::Use::kEmpty;
        return side;
    }
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    side.shown = Shown(trimmed);
    // A sign, a decimal point or a thousands separator also ends here: "-5" and "1,000" are not
    // numbers.
    if (trimmed.find_first_not_of("0123456789") != std::string::npos) {
        side.use = Side::Use::kNotNumber;
        return side;
    }
    const size_t digits = trimmed.find_first_not_of('0');
    if (digits == std::string::npos) {
        side.use = Side::Use::kZero;
        return side;
    }
    // Leading zeros are not counted, so "0640" is 640. The length test comes first and keeps
    // std::stoi from overflowing on a long run of digits: "12345" is refused unread, "1000" passes
    // and "1001" fails the comparison.
    if (trimmed.size() - digits > 4 || std::stoi(trimmed.substr(digits)) > kMaxThumbnailPixels) {
        side.use = Side::Use::kTooLarge;
        return side;
    }
    side.use = Side::Use::kCounts;
    side.pixels = std::stoi(trimmed.substr(digits));
    return side;
}

bool Counts(const Side& side) { return side.use == Side::Use::kCounts; }
// A side left at Full is neither counted nor "not used", so it gets no reason.
bool NotUsed(const Side& side) { return side.use != Side::Use::kFull && !Counts(side); }

// Why a chosen value is not used; `frame` names the box in a message, empty in its own tooltip.
std::string Reason(const Side& side, const std::string& frame, const std::string& largest) {
    const std::string subject = frame.empty() ? std::string() : "the " + frame + " ";
    switch (side.use) {
    case Side::Use::kEmpty:
        return (frame.empty() ? "the " : subject) + "box is empty";
    case Side::Use::kZero:
        return subject + side.shown + " is no size";
    case Side::Use::kTooLarge:
        return subject + side.shown + " is more than " + largest;
    case Side::Use::kNotNumber:
        return subject + "\"" + side.shown + "\" is not a number";
    default:
        return std::string();
    }
}

}  // namespace

ThumbnailPixels ThumbnailPixelsOf(const index::PageOptions& typed, const std::string& thousands) {
    const Side height = Read(typed.heightChosen, typed.heightText);
    const Side width = Read(typed.widthChosen, typed.widthText);
    const std::string largest = index::GroupThousands(kMaxThumbnailPixels, thousands);

    ThumbnailPixels result;
    // Only these four fields are set; anything else in `typed` is not carried over. The text is
    // rewritten from the parsed number, so " 0640 " becomes "640".
    result.options.heightChosen = Counts(height);
    result.options.widthChosen = Counts(width);
    if (Counts(height)) result.options.heightText = std::to_string(height.pixels);
    if (Counts(width)) result.options.widthText = std::to_string(width.pixels);

    // The box the thumbnails fit in, as the engine makes it from those options.
    const index::ThumbnailBox fit = index::BoxFromOptions(result.options);
    std::string box;
    if (fit.width > 0 && fit.height > 0)
        box = "Thumbnails fit in " + std::to_string(fit.width) + " x " +
              std::to_string(fit.height) + " pixels";
    else if (fit.width > 0)
        box = "Thumbnails use " + std::to_string(fit.width) + " pixels wide";
    else
        box = "Thumbnails use " + std::to_string(fit.height) + " pixels high";

    auto tip = [&](const Side& side) {
        if (side.use == Side::Use::kFull) return std::string();
        return NotUsed(side) ? box + ": " + Reason(side, {}, largest) : box;
    };
    result.heightTip = tip(height);
    result.widthTip = tip(width);

    // With only the height chosen and "6712" typed, the notice names "the Pixel Height 6712"; the
    // tooltip leaves the name out.
    std::string reasons;
    if (NotUsed(height)) reasons = Reason(height, "Pixel Height", largest);
    if (NotUsed(width))
        reasons += (reasons.empty() ? "" : " and ") + Reason(width, "Pixel Width", largest);
    if (!reasons.empty())
        result.notice = box + ": " + reasons + ". Type a number of pixels up to " + largest +
                        ", or choose Full.";
    return result;
}

}  // namespace corvane::ui
