/*
 * Carries each option change from the model to the page or the meter window. The constructor
 * subscribes to the model's change signal, and apply looks up how the option is written: straight
 * to a page input, or through a case of its own when several writes or a window call are needed.
 * Values are read from the model at that moment, and corrections to other options go back through
 * the model.
 */
#include "skins/option_effects.h"

#include "platform/guarded.h"
#include "skins/color_formats.h"

#include <string>

namespace sorvane {

namespace {

std::string pageText(const OptionKey& key, int value) {
    switch (key.kind) {
    case OptionKind::Flag:
        return value != 0 ? "1" : "0";
    case OptionKind::Color:
        return colorText(value);
    case OptionKind::Integer:
        break;
    }
    return std::to_string(value);
}

} // namespace

// The name passed to guarded is the option's key, or "Size" where the key is null.
OptionEffects::OptionEffects(OptionsModel& model, MeterWindow& meter)
    : model_(model), meter_(meter),
      connection_(model.signal_changed().connect([this](Setting setting) {
          guarded(optionKey(setting).key != nullptr ? optionKey(setting).key : "Size",
                  [this, setting] { apply(setting); });
      })) {}

OptionEffects::~OptionEffects() {
    // The connected slot holds this object's pointer, so it must not outlive the object.
    connection_.disconnect();
}

void OptionEffects::apply(Setting setting) {
    const Options& options = model_.options();
    const OptionKey& key = optionKey(setting);
    PageAccess& page = meter_.page();
    // Options with a plain Set or Poke finish here and never reach the switch.
    if (key.write == PageWrite::Set) {
        page.setValue(key.pageInput, pageText(key, model_.value(setting)));
        return;
    }
    if (key.write == PageWrite::Poke) {
        page.poke(key.pageInput, pageText(key, model_.value(setting)));
        return;
    }
    using enum Setting;
    switch (setting) {
    case ShowMask:
        // Turning the mask on sends its colors first; if a write fails, the mask is not switched
        // on. Turning it off leaves the colors alone.
        if (options.showMask && !applyMaskColor()) {
            return;
        }
        page.setValue("showmask", pageText(key, options.showMask));
        break;
    case MaskColor:
        applyMaskColor();
        break;
    case MaskOverlay:
        if (page.setValue("showinterlacedsmooth", pageText(key, options.maskOverlay))) {
            applyInterlace();
        }
        break;
    case MaskInterlace:
        applyInterlace();
        break;
    case NeedleWidth:
    case NeedleHeight:
        // A change to either dimension sends both, width first, and the height only if the width
        // was accepted.
        if (page.setValue("showneedlewidth", std::to_string(options.needleWidth))) {
            page.setValue("showneedleheight", std::to_string(options.needleHeight));
        }
        break;
    case OnTop:
        meter_.ontopchange();
        break;
    case ScreenSaver:
        meter_.showBurnInGuard(options.screenSaver);
        break;
    case Opacity:
        meter_.applyOpacity(options.opacity);
        break;
    case CycleOpacity:
        // Out of the cycle the window is whole again.
        if (!options.cycleOpacity) {
            // Going through the model, not straight to applyOpacity, keeps the option's value at
            // 255 too.
            model_.set(Opacity, 255);
        }
        break;
    case CycleLow:
    case CycleHigh:
        // The upper bound never lies below the lower one: dragged along or snapped back.
        if (options.cycleHigh < options.cycleLow) {
            // With low 120 and high 80, high becomes 120, whichever of the two was moved.
            model_.set(CycleHigh, options.cycleLow);
        }
        break;
    case Size:
        meter_.setWidthKeepingBottom(static_cast<float>(options.size));
        break;
    default:
        break;
    }
}

// Stops at the first page write that fails and returns false. The page's background may by then
// have the new color already, while the nudged color and the opacity have not been applied.
bool OptionEffects::applyMaskColor() {
    const int color = model_.options().maskColor;
    PageAccess& page = meter_.page();
    const std::string hex = hexColor(color);
    if (!page.setValue("maskcolor", hex)) {
        return false;
    }
    meter_.setPageBackground(hex);
    if (!page.setValue("maskcolorrgb", colorText(nudgedMaskColor(color)))) {
        return false;
    }
    meter_.applyOpacity(model_.options().opacity);
    return true;
}

bool OptionEffects::applyInterlace() {
    PageAccess& page = meter_.page();
    // The nudged mask color goes out before the interlace flag, and the flag is skipped if that
    // write fails.
    return page.setValue("maskcolorrgb", colorText(nudgedMaskColor(model_.options().maskColor))) &&
           page.setValue("showinterlaced", model_.options().maskInterlace ? "1" : "0");
}

} // namespace sorvane
