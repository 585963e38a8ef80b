/*
 * Runs a pooled tap number: `_set` takes it, `play_loop` moves and fades it each frame, and `_del`
 * frees it when the fade ends.
 */
#include "game/NumEffect.h"

#include <charconv>
#include <string>

#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

std::unique_ptr<NumEffect> NumEffect::create(Library& lib) {
    auto n = std::make_unique<NumEffect>();
    // The clip has to be filled before `init`, which looks up `num_text` among its children.
    lib.populate(*n, "NumEffect");
    n->init();
    return n;
}

void NumEffect::init() {
    num_text = &require<TextField>("num_text");
    mouseEnabled = false;
    mouseChildren = false;
    num_text->mouseEnabled = false;
    stat = false;
    visible = false;
}

void NumEffect::_set(std::int32_t px, std::int32_t py, std::int32_t number) {
    stat = true;
    visible = true;
    alpha = 1;
    x = px;
    y = py;
    // Plain digits, no grouping, through a fixed buffer: "+-2147483648" is 12 characters.
    char buf[16];
    buf[0] = '+';
    const char* end = std::to_chars(buf + 1, buf + sizeof buf, number).ptr;
    num_text->setText(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void NumEffect::_del() {
    stat = false;
    visible = false;
}

void NumEffect::play_loop() {
    if (!stat) return;
    // Opaque at 1, it is down to about 0.01 after 33 frames; the 34th takes it below zero and
    // frees it, 102 pixels up.
    alpha -= 0.03;
    y -= 3;
    if (alpha <= 0) _del();
}

}  // namespace pelmo
