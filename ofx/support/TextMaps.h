#pragma once

#include "ofx/api/OfxCore.h"

#include <string>

namespace OFX {

enum ContextEnum : int {
    eContextNone = 0,
    eContextGenerator,
    eContextFilter,
    eContextTransition,
    eContextPaint,
    eContextGeneral,
    eContextRetimer,
};

enum BitDepthEnum : int {
    eBitDepthNone = 0,
    eBitDepthUByte,
    eBitDepthUShort,
    eBitDepthHalf,
    eBitDepthFloat,
    eBitDepthCustom,
};

enum PixelComponentEnum : int {
    ePixelComponentNone = 0,
    ePixelComponentRGBA,
    ePixelComponentRGB,
    ePixelComponentAlpha,
    ePixelComponentCustom,
};

enum FieldEnum : int { eFieldNone = 0, eFieldBoth, eFieldLower, eFieldUpper };

enum PreMultiplicationEnum : int { eImageOpaque = 0, eImagePreMultiplied, eImageUnPreMultiplied };

enum InstanceChangeReason : int { eChangeUserEdit = 0, eChangePluginEdit, eChangeTime };

enum RenderSafetyEnum : int { eRenderUnsafe = 0, eRenderInstanceSafe, eRenderFullySafe };

namespace Message {
enum MessageTypeEnum : int {
    eMessageFatal = 0,
    eMessageError,
    eMessageMessage,
    eMessageWarning,
    eMessageLog,
    eMessageQuestion,
};
enum MessageReplyEnum : int { eMessageReplyOK = 0, eMessageReplyYes, eMessageReplyNo, eMessageReplyFailed };
} // namespace Message

/// Unknown text: OFX-log error line, then std::invalid_argument carrying the text.
ContextEnum contextFromString(const std::string& text);
/// Null for eContextNone and values outside the map.
const char* contextToString(ContextEnum context);
/// Unknown text: eBitDepthCustom.
BitDepthEnum bitDepthFromString(const std::string& text);
const char* bitDepthToString(BitDepthEnum depth);
/// Unknown text: ePixelComponentCustom.
PixelComponentEnum componentsFromString(const std::string& text);
const char* componentsToString(PixelComponentEnum components);
/// Unknown text: std::invalid_argument with an empty message.
FieldEnum fieldFromString(const std::string& text);
/// Unknown text: std::invalid_argument with an empty message.
PreMultiplicationEnum premultiplicationFromString(const std::string& text);
/// Unknown text: OFX-log error line, then std::invalid_argument carrying the text.
InstanceChangeReason changeReasonFromString(const std::string& text);
const char* renderSafetyToString(RenderSafetyEnum safety);
/// Null, with an OFX-log error line, for values outside the map.
const char* messageTypeToString(Message::MessageTypeEnum type);
Message::MessageReplyEnum messageReplyFromStatus(OfxStatus status);

int componentCount(PixelComponentEnum components);
int bytesPerComponent(BitDepthEnum depth);

} // namespace OFX
