/*
 * Registers the shape of the "news" table, copies its texts into one flat array, and draws from
 * that copy at random.
 */
#include "model/MsgPro.h"

#include "platform/core/Random.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"

namespace pelmo {

void MsgPro::declareTables(ClassRegistry& registry) {
    using S = TableShape;
    // 66 characters of the widest letters fill the panel's three lines.
    registry.addTable("news",
                      S::list(S::record({{"headlines", S::list(S::text(20, 66), FLOOR_MSG_NUM, "headlines")}}), FLOOR_NUM, "floors"));
}

MsgPro::MsgPro(const Library& library) {
    const TableValue news = library.table("news");
    for (std::size_t f = 0; f < FLOOR_NUM; ++f) {
        const TableValue headlines = news[f].field("headlines");
        // Floor 2's headline 3 lands at 2 × 8 + 3 = 19.
        for (std::size_t k = 0; k < FLOOR_MSG_NUM; ++k) FLOOR_MSG_ARRAY[f * FLOOR_MSG_NUM + k] = headlines[k].text();
    }
}

std::string_view MsgPro::getFloorNewsRandom(Random& random, std::int32_t floor) const {
    // Checked before the draw, so a refused floor uses up no random number and a negative one
    // never becomes a huge index.
    if (!GamePro::isFloor(floor)) return {};
    const std::int32_t k = random.between(0, FLOOR_MSG_NUM - 1);
    // The view is valid only while this object lives.
    return FLOOR_MSG_ARRAY[static_cast<std::size_t>(floor * FLOOR_MSG_NUM + k)];
}

}  // namespace pelmo
