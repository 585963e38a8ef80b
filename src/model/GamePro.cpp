/*
 * Holds the catalogue's item texts and prices and answers lookups by floor and item index. The
 * getters test their indices before touching a table, so a screen may pass an index it has not
 * checked and gets an empty text or 0. getSouchiPrice is the one computed answer: it starts from
 * the floor's base price and raises it for each device owned. The tables are constant, so the
 * lookups depend on nothing but their arguments.
 */
#include "model/GamePro.h"

#include <cfloat>
#include <cmath>

namespace pelmo {

// Rows follow the floor order of floorNameArray and columns the item order of FLOOR_ITEM_MAGNI.
// The text and price tables use the same order, so one pair of indices finds all the data of an
// item; move an entry in one table and it must move in the others.
const GamePro::PerFloorItem<std::string_view> GamePro::floorItemName = {{
    {"손", "착유기", "전자동 착유기"},
    {"카카오(포라스테로종)", "카카오(크리올로종)", "카카오(트리니타리오종)"},
    {"머그컵", "화분", "비닐하우스"},
    {"돌멩이", "맷돌", "전자동 제분기"},
    {"백곰", "지우개", "흰색 와이셔츠"},
    {"압력솥", "전기밥솥", "가마솥"},
    {"티컵(1000원샵)", "티컵(영국산)", "티컵(독일산)"},
    {"하바네로", "부트 졸로키아", "트리니다드 모루가 스콜피온"},
    {"벌집(소)", "벌집(중)", "벌집(대)"},
    {"약연", "절구", "믹서기"},
    {"박하", "페퍼민트", "바나나민트"},
    {"갑오징어", "반딧불오징어", "대왕오징어"},
    {"카레", "인도카레", "키마카레"},
}};

const GamePro::PerFloorItem<std::string_view> GamePro::floorItemText = {{
    {"우유를 정성껏 짜는 따뜻한 손", "우유를 쉬지 않고 짜 주는 기계", "버튼 하나로 우유가 콸콸 나와요."},
    {"가장 흔하지만 든든한 카카오 품종", "향이 좋기로 이름난 귀한 카카오", "두 품종의 장점을 모은 카카오."},
    {"딸기 모종을 키우기 딱 좋은 컵", "딸기가 쑥쑥 자라는 넉넉한 화분", "사계절 내내 딸기가 열리는 온실"},
    {"찻잎을 빻는 데 쓰는 평범한 돌", "빙글빙글 돌려 찻잎을 곱게 갈아요", "찻잎을 순식간에 가루로 만드는 기계"},
    {"하얀 털로 초콜릿을 하얗게 물들여요", "무엇이든 하얗게 지워 주는 지우개", "눈부시게 하얀 새 와이셔츠."},
    {"팥을 금세 부드럽게 삶아 줘요", "버튼만 누르면 팥이 폭신하게 익어요", "장작불로 팥을 푹 고는 큰 솥."},
    {"싸지만 밀크티 맛은 그대로인 컵", "홍차의 본고장에서 온 우아한 찻잔", "튼튼하고 품격 있는 명품 찻잔"},
    {"한 입에 눈물이 나는 매운 고추", "하바네로보다 훨씬 매운 고추.", "세상에서 손꼽히게 매운 전설의 고추"},
    {"꿀벌 가족이 사는 아담한 벌집", "꿀이 제법 고이는 중간 크기 벌집", "꿀이 넘쳐흐르는 커다란 벌집"},
    {"한약재를 갈던 옛날 도구로 깨를 갈아요", "쿵덕쿵덕 검은깨를 빻는 절구", "검은깨를 눈 깜짝할 새 갈아 줘요."},
    {"상쾌한 향이 솔솔 나는 박하 잎", "시원함이 두 배인 페퍼민트", "바나나 향이 살짝 나는 신기한 민트"},
    {"뼈가 단단하고 살이 통통한 오징어", "밤바다에서 반짝반짝 빛나는 오징어", "바다 깊은 곳에 사는 거대한 오징어."},
    {"누구나 좋아하는 기본 카레", "향신료가 듬뿍 들어간 진한 카레", "잘게 다진 고기가 가득한 카레."},
}};

// Every price is a whole number below 2^63 with few significant bits, so each literal is exact.
const GamePro::PerFloorItem<double> GamePro::floorItemPrice = {{
    {150, 15000, 15000000},
    {1000, 100000, 100000000},
    {4000, 400000, 400000000},
    {25000, 2500000, 2500000000.0},
    {120000, 12000000, 12000000000.0},
    {550000, 55000000, 55000000000.0},
    {2500000, 250000000, 250000000000.0},
    {17777770, 1777777000, 800000000000.0},
    {1333333330, 133333333000.0, 4000000000000.0},
    {44000000000.0, 2500000000000.0, 10000000000000.0},
    {780000000000.0, 38000000000000.0, 100000000000000.0},
    {15600000000000.0, 312000000000000.0, 12480000000000000.0},
    {624000000000000.0, 12480000000000000.0, 499200000000000000.0},
}};

// The order carries meaning: MainState::isAvailableMainItem offers item i only once item i - 1 is
// bought, so the list runs from the cheapest to the dearest.
const GamePro::PerMainItem<std::string_view> GamePro::MAIN_ITEM_NAME = {"초코 딥 핑거", "초코 딥 핑거S", "초코 딥 핑거 익스트림",
                                                                        "골든 초코 딥 핑거"};

const GamePro::PerMainItem<std::string_view> GamePro::MAIN_ITEM_TEXT = {
    "초콜릿을 살살 녹이는 따뜻한 손끝이에요.",
    "더 뜨거워진 손끝이 초콜릿을 금세 녹여요.",
    "닿기만 해도 초콜릿이 녹아내리는 극한의 손끝!",
    "황금빛 손끝이 초콜릿을 단숨에 녹여 버려요.",
};

std::string_view GamePro::getFloorName(std::int32_t floor) {
    return isFloor(floor) ? floorNameArray[floor] : "";
}

std::string_view GamePro::getFloorNameShort(std::int32_t floor) {
    return isFloor(floor) ? floorNameShortArray[floor] : "";
}

std::string_view GamePro::getFloorItemName(std::int32_t floor, std::int32_t item) {
    // Both tests come before the indexing because operator[] on std::array does not check its
    // range.
    return isFloor(floor) && isFloorItem(item) ? floorItemName[floor][item] : "";
}

std::string_view GamePro::getFloorItemText(std::int32_t floor, std::int32_t item) {
    return isFloor(floor) && isFloorItem(item) ? floorItemText[floor][item] : "";
}

double GamePro::getFloorItemPrice(std::int32_t floor, std::int32_t item) {
    return isFloor(floor) && isFloorItem(item) ? floorItemPrice[floor][item] : 0;
}

std::string_view GamePro::getMainItemName(std::int32_t item) {
    return isMainItem(item) ? MAIN_ITEM_NAME[item] : "";
}

std::string_view GamePro::getMainItemText(std::int32_t item) {
    return isMainItem(item) ? MAIN_ITEM_TEXT[item] : "";
}

double GamePro::getMainItemPrice(std::int32_t item) {
    return isMainItem(item) ? MAIN_ITEM_PRICE[item] : 0;
}

double GamePro::getSouchiPrice(std::int32_t floor, std::int32_t owned) {
    if (!isFloor(floor)) return 0;
    double price = souchiBasePriceArray[floor];
    // With 0 or fewer owned the loop is skipped and the base price stands. On floor 0 the price is
    // 15, then 17.25 with one device and 19.8375 with two; the fraction is kept, not rounded.
    for (std::int32_t i = 0; i < owned; ++i) {
        price *= 1.15;
        // Held at the largest finite number, which also ends the loop early for huge counts.
        if (std::isinf(price)) return DBL_MAX;
    }
    return price;
}

}  // namespace pelmo
