/*
 * Gives the fields of both graphics their names and, for three numbers, the range allowed, then
 * passes each class to the component macro.
 */
#include "platform/ui/ui_graphic.h"

namespace platform {

void UiImage::Describe(FieldTable<UiImage>& t) {
    t.Field("color", &UiImage::color)
        .Field("raycastTarget", &UiImage::raycastTarget)
        .Field("cornerRadius", &UiImage::cornerRadius, AtLeast(0))
        .Field("ball", &UiImage::ball)
        .Field("emission", &UiImage::emission)
        .Field("shininess", &UiImage::shininess, Between(0, 1));
}
BLASTLINE_COMPONENT(UiImage);

void UiText::Describe(FieldTable<UiText>& t) {
    // A line of text needs some height, so fontSize shuts out 0, while a cornerRadius of 0 is
    // allowed.
    t.Field("text", &UiText::text)
        .Field("fontSize", &UiText::fontSize, Above(0))
        .Field("color", &UiText::color)
        .Field("alignment", &UiText::alignment)
        .Field("verticalAlignment", &UiText::verticalAlignment)
        .Field("bold", &UiText::bold)
        .Field("wrap", &UiText::wrap)
        .Field("raycastTarget", &UiText::raycastTarget);
}
BLASTLINE_COMPONENT(UiText);

}  // namespace platform
