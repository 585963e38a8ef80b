#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmo {

class SoundChannel;
class SoundSystem;

// A shared volume level: its value is taken when a sound starts. Above 1 amplifies.
struct SoundTransform {
    double volume = 1;
};

// One library sound, created once by Main and played by the screens at one of the shared levels.
class GameSound {
public:
    GameSound(SoundSystem& system, std::string name) : system_(system), name_(std::move(name)) {}

    // Plays from startMs, `loops` times in all (0 and 1: once), at the level's current value.
    // Null when the platform could not play it.
    std::shared_ptr<SoundChannel> play(double startMs = 0, std::int32_t loops = 0, const SoundTransform* level = nullptr) const;
    const std::string& name() const { return name_; }

private:
    SoundSystem& system_;
    std::string name_;
};

// The library's sounds, made once by Main and played by the screens through it. A new sound is one
// line here: its member and its linkage.
struct GameSounds {
    explicit GameSounds(SoundSystem& system) : system_(system) {}
    GameSounds(const GameSounds&) = delete;
    GameSounds& operator=(const GameSounds&) = delete;

private:
    SoundSystem& system_;  // first: the sounds below are made from it

public:
    const GameSound clickSound{system_, "ClickSound"};
    const GameSound jajanSound{system_, "JajanSound"};
    const GameSound chocoTapSound{system_, "ChocoTapSound"};
    const GameSound chocoKachiSound1{system_, "ChocoKachiSound1"};
    const GameSound chocoKachiSound2{system_, "ChocoKachiSound2"};
    const GameSound infoSound{system_, "InfoSound"};
    const GameSound beepSound{system_, "BeepSound"};
    const GameSound buySound{system_, "BuySound"};
    const GameSound countSound{system_, "CountSound"};
    const GameSound startSound{system_, "StartSound"};
    const GameSound endSound{system_, "EndSound"};
    const GameSound openSound{system_, "OpenSound"};
    const GameSound updateSound{system_, "UpdateSound"};
    const GameSound coinSound{system_, "CoinSound"};
    const GameSound finSound{system_, "FinSound"};
    const GameSound main1Sound{system_, "Main1Sound"};
    const GameSound main2Sound{system_, "Main2Sound"};
    const GameSound main3Sound{system_, "Main3Sound"};
    const GameSound dummySound{system_, "DummyBGM"};
};

// The shared volume levels the sounds play at. All but soundTransform0 fall silent while the game
// is muted or away and come back to their standard values with the sound.
struct SoundLevels {
    static constexpr double MAIN_VOLUME_STD = 0.7;

    SoundTransform soundTransform250, soundTransform200, soundTransform150, soundTransform100, soundTransform70, soundTransform50,
        soundTransform30, soundTransform0, clickSoundTransform, mainTransform;

    // Every level at its standard value when sounding, else at 0.
    void set(bool sounding);
};

}  // namespace pelmo
