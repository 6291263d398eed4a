#pragma once
// RotateThis: spins its object about its own up axis (or its own right axis).

#include "platform/scene/fields.h"

namespace game {

class RotateThis : public platform::Component {
public:
    float rotateSpeed = 90;  // degrees per second of scaled time
    bool up = true;          // set: about the local up axis; clear: the local right axis

    static void Describe(platform::FieldTable<RotateThis>& t);
    void OnFrame() override;
};

}  // namespace game
