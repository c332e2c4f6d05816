/*
 * Translates between the host's text constants and this layer's enums by position in fixed tables.
 * The index of a text is its enum value, so each table must list its texts in the enum's order. A
 * failed lookup either falls back to a custom value, raises std::invalid_argument, or returns
 * null, depending on the kind. The file also maps message reply statuses and gives component
 * counts and bytes per component for pixel formats.
 */
#include "ofx/support/TextMaps.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/support/Log.h"

#include <array>
#include <stdexcept>

namespace OFX {

namespace {

template <std::size_t N>
int index_of(const std::array<const char*, N>& texts, const std::string& text) {
    // A linear scan that skips null entries, so a table's null slot never matches any text.
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i] && text == texts[i]) return static_cast<int>(i);
    return -1;
}

template <std::size_t N>
const char* text_at(const std::array<const char*, N>& texts, int value) {
    // Out-of-range values, including negatives, give null instead of indexing the array.
    return value >= 0 && static_cast<std::size_t>(value) < N ? texts[static_cast<std::size_t>(value)] : nullptr;
}

// Slot 0 is null, so the context enum's first value has no text, and the generator context sits at
// index 1.
constexpr std::array<const char*, 7> context_texts{
    nullptr,
    kOfxImageEffectContextGenerator,
    kOfxImageEffectContextFilter,
    kOfxImageEffectContextTransition,
    kOfxImageEffectContextPaint,
    kOfxImageEffectContextGeneral,
    kOfxImageEffectContextRetimer,
};
constexpr std::array<const char*, 5> depth_texts{kOfxBitDepthNone, kOfxBitDepthByte, kOfxBitDepthShort,
                                                 kOfxBitDepthHalf, kOfxBitDepthFloat};
constexpr std::array<const char*, 4> component_texts{kOfxImageComponentNone, kOfxImageComponentRGBA,
                                                     kOfxImageComponentRGB, kOfxImageComponentAlpha};
constexpr std::array<const char*, 4> field_texts{kOfxImageFieldNone, kOfxImageFieldBoth, kOfxImageFieldLower,
                                                 kOfxImageFieldUpper};
constexpr std::array<const char*, 3> premultiplication_texts{kOfxImageOpaque, kOfxImagePreMultiplied,
                                                             kOfxImageUnPreMultiplied};
constexpr std::array<const char*, 3> reason_texts{kOfxChangeUserEdited, kOfxChangePluginEdited, kOfxChangeTime};
constexpr std::array<const char*, 3> safety_texts{kOfxImageEffectRenderUnsafe, kOfxImageEffectRenderInstanceSafe,
                                                  kOfxImageEffectRenderFullySafe};
constexpr std::array<const char*, 6> message_texts{kOfxMessageFatal, kOfxMessageError,   kOfxMessageMessage,
                                                   kOfxMessageWarning, kOfxMessageLog, kOfxMessageQuestion};

} // namespace

ContextEnum contextFromString(const std::string& text) {
    const int value = index_of(context_texts, text);
    // An unknown context is logged and raised with the text itself as the message.
    if (value < 0) {
        Log::error(true, "Unknown image effect context '%s'", text.c_str());
        throw std::invalid_argument(text);
    }
    return static_cast<ContextEnum>(value);
}

const char* contextToString(ContextEnum context) { return text_at(context_texts, context); }

BitDepthEnum bitDepthFromString(const std::string& text) {
    const int value = index_of(depth_texts, text);
    // An unrecognised depth is not an error; it maps to eBitDepthCustom. kOfxBitDepthFloat, at
    // index 4, gives BitDepthEnum value 4.
    return value < 0 ? eBitDepthCustom : static_cast<BitDepthEnum>(value);
}

const char* bitDepthToString(BitDepthEnum depth) { return text_at(depth_texts, depth); }

PixelComponentEnum componentsFromString(const std::string& text) {
    const int value = index_of(component_texts, text);
    // Likewise, unknown component texts become ePixelComponentCustom.
    return value < 0 ? ePixelComponentCustom : static_cast<PixelComponentEnum>(value);
}

const char* componentsToString(PixelComponentEnum components) { return text_at(component_texts, components); }

FieldEnum fieldFromString(const std::string& text) {
    const int value = index_of(field_texts, text);
    // Field and premultiplication texts have no fallback value, and they are raised without a log
    // line.
    if (value < 0) throw std::invalid_argument("");
    return static_cast<FieldEnum>(value);
}

PreMultiplicationEnum premultiplicationFromString(const std::string& text) {
    const int value = index_of(premultiplication_texts, text);
    if (value < 0) throw std::invalid_argument("");
    return static_cast<PreMultiplicationEnum>(value);
}

InstanceChangeReason changeReasonFromString(const std::string& text) {
    const int value = index_of(reason_texts, text);
    if (value < 0) {
        Log::error(true, "Unknown instance changed reason '%s'", text.c_str());
        throw std::invalid_argument(text);
    }
    return static_cast<InstanceChangeReason>(value);
}

const char* renderSafetyToString(RenderSafetyEnum safety) { return text_at(safety_texts, safety); }

const char* messageTypeToString(Message::MessageTypeEnum type) {
    const char* text = text_at(message_texts, type);
    // The log line is written only when the value has no text; the null is still returned to the
    // caller.
    Log::error(!text, "Unknown message type enum '%d'", static_cast<int>(type));
    return text;
}

Message::MessageReplyEnum messageReplyFromStatus(OfxStatus status) {
    switch (status) {
    case kOfxStatOK:
    // Hosts answer messages that need no reply with "default"; it means the message arrived.
    case kOfxStatReplyDefault: return Message::eMessageReplyOK;
    case kOfxStatReplyYes: return Message::eMessageReplyYes;
    case kOfxStatReplyNo: return Message::eMessageReplyNo;
    case kOfxStatFailed: return Message::eMessageReplyFailed;
    // Any status other than the four listed is logged and also treated as a failed reply.
    default:
        Log::error(true, "Unknown message reply status enum '%d'", status);
        return Message::eMessageReplyFailed;
    }
}

int componentCount(PixelComponentEnum components) {
    switch (components) {
    case ePixelComponentRGBA: return 4;
    case ePixelComponentRGB: return 3;
    case ePixelComponentAlpha: return 1;
    // Custom and none components count as zero, so any size built from this count is zero for
    // them.
    default: return 0;
    }
}

int bytesPerComponent(BitDepthEnum depth) {
    switch (depth) {
    // Multiplying this by componentCount gives bytes per pixel: ePixelComponentRGBA with
    // eBitDepthFloat gives 4 × 4 = 16.
    case eBitDepthUByte: return 1;
    case eBitDepthUShort:
    case eBitDepthHalf: return 2;
    case eBitDepthFloat: return 4;
    // Half and unsigned short both take two bytes; any other depth, custom included, gives 0.
    default: return 0;
    }
}

} // namespace OFX
