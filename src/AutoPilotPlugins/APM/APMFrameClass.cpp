/*
 * Looks a frame class up in fixed tables to find its picture, default type and offered types. The
 * constructor settles the type list and the default once, while the current type and picture are
 * worked out from the vehicle's fact at each call. The multirotor flag picks the table, which is
 * needed because classes 1 and 2 occur in both.
 */
#include "APMFrameClass.h"

#include "Fact.h"

namespace {

// The order of rows matters, since a class takes its default type and default picture from its
// first row.
struct FrameRow {
    int frameClass;
    int frameType;
    const char *picture;
};

// Frame class, frame type (-1: the class has no types), picture; in the order offered.
constexpr FrameRow multiRotorFrames[] = {
    {1, 1, "QuadRotorX"},        {1, 0, "QuadRotorPlus"},        {1, 2, "QuadRotorWide"},   {1, 3, "QuadRotorH"},
    {1, 4, "QuadRotorVTail"},    {1, 5, "QuadRotorATail"},       {2, 1, "HexaRotorX"},      {2, 0, "HexaRotorPlus"},
    {3, 1, "OctoRotorX"},        {3, 0, "OctoRotorPlus"},        {3, 2, "AirframeUnknown"}, {3, 3, "AirframeUnknown"},
    {4, 1, "OctoRotorXCoaxial"}, {4, 0, "OctoRotorPlusCoaxial"}, {4, 2, "AirframeUnknown"}, {4, 3, "AirframeUnknown"},
    {5, 10, "Y6B"},              {5, 11, "AirframeUnknown"},     {5, -1, "Y6A"},            {12, 1, "AirframeUnknown"},
    {12, 0, "AirframeUnknown"},  {6, -1, "Helicopter"},          {7, -1, "YPlus"},
};

constexpr FrameRow roverFrames[] = {{1, -1, "Rover"}, {2, -1, "Boat"}};

QString picturePath(const char *picture)
{
    return QStringLiteral("/qmlimages/Airframe/") + QLatin1String(picture);
}

} // namespace

APMFrameClass::APMFrameClass(const QString &name, bool multiRotor, int frameClass, Fact *frameTypeFact, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _multiRotor(multiRotor)
    , _frameClass(frameClass)
    , _frameTypeFact(frameTypeFact)
{
    if (_multiRotor) {
        QList<int> offeredTypes;
        for (const FrameRow &row : multiRotorFrames) {
            if (row.frameClass != frameClass) {
                continue;
            }
            // Class 5 has rows 10, 11 and -1, so its default is 10 and the types collected are 10
            // and 11. Class 6 has only a -1 row: the default stays -1, which frameTypeSupported
            // reports as false, but the picture is still set.
            if (_defaultFrameType == -1) {
                _defaultFrameType = row.frameType;
                _imageResourceDefault = picturePath(row.picture);
            }
            if (row.frameType != -1) {
                offeredTypes.append(row.frameType);
            }
        }
        // Reached when the class has no row in the table.
        if (_imageResourceDefault.isEmpty()) {
            _imageResourceDefault = QStringLiteral("/qmlimages/Airframe/AirframeUnknown.svg");
        }
        if (_frameTypeFact) {
            const QVariantList values = _frameTypeFact->enumValues();
            const QStringList strings = _frameTypeFact->enumStrings();
            // Keeps the table's order but offers just the types the fact also lists, with the
            // fact's own labels. If the fact lacks 11, class 5 offers 10 alone. The values and
            // labels are paired by index, so the loop stops at the shorter list.
            for (const int type : std::as_const(offeredTypes)) {
                for (int i = 0; i < values.size() && i < strings.size(); ++i) {
                    if (values[i].toInt() == type) {
                        _frameTypeEnumValues.append(values[i]);
                        _frameTypeEnumStrings.append(strings[i]);
                        break;
                    }
                }
            }
        }
    } else {
        // Rover pictures do not depend on the frame type, so the current picture serves as the
        // default too.
        _imageResourceDefault = imageResource();
    }
    // One change of the fact raises both signals, because the picture is derived from the type.
    if (_frameTypeFact) {
        (void) connect(_frameTypeFact, &Fact::rawValueChanged, this, &APMFrameClass::imageResourceChanged);
        (void) connect(_frameTypeFact, &Fact::rawValueChanged, this, &APMFrameClass::frameTypeChanged);
    }
}

int APMFrameClass::frameType() const
{
    // The pointer becomes null if the fact is destroyed, and the type then reads as -1.
    return _frameTypeFact ? _frameTypeFact->rawValue().toInt() : -1;
}

QString APMFrameClass::imageFor(bool multiRotor, int frameClass, int frameType)
{
    if (multiRotor) {
        for (const FrameRow &row : multiRotorFrames) {
            // Type -1 accepts the first row of the class: class 1 gives QuadRotorX and class 5
            // gives Y6B. A pair without a row, such as class 1 with type 99, ends at
            // AirframeUnknown.
            if (row.frameClass == frameClass && (frameType == -1 || row.frameType == frameType)) {
                return picturePath(row.picture);
            }
        }
    } else {
        for (const FrameRow &row : roverFrames) {
            if (row.frameClass == frameClass) {
                return picturePath(row.picture);
            }
        }
    }
    return picturePath("AirframeUnknown");
}

QString APMFrameClass::imageResource() const
{
    return imageFor(_multiRotor, _frameClass, frameType());
}
