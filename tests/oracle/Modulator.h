#pragma once

namespace oracle
{
/** Random modulator drawing from the C library's rand(): a leader draws its own target and then
    its follower's; a follower only follows. */
class Modulator
{
public:
    float getNext();

    Modulator* leader = nullptr;
    Modulator* follower = nullptr;
    float amount = 0.5f;
    float speed = 2.0f;
    float stereo = 0.0f;
    float elapsed = 0.0f;
    float sampleRate = 44100.0f;
    float startValue = 0.0f;
    float targetValue = 0.0f;

private:
    static float draw();
    void startMovement();
};
} // namespace oracle
