/*
 * Checks how a loaded library turns linkage names into C++ objects once a registry of classes is
 * handed to the load. Small JSON libraries are written to a temporary folder, factories are
 * registered, and those factories run later, when clips are created or populated. The first
 * fixture follows what a factory receives and how placement values are laid over the finished
 * child. The second follows an owner carried in a BuildContext down through nested clips.
 * Registration has to precede the load, because loading with a registry refuses class names it
 * does not hold.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempAssets.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"

namespace pelmo {
namespace {

// Stand-ins for game classes: one built by the library from its linkage, one that builds itself
// from its own constructor arguments, one made entirely in code.
class InfoBar : public Clip {
public:
    // Keeps the linkage string the factory was given, so a test can see how the object was asked
    // for.
    std::string builtFrom;
    // Non-owning pointer into this clip's own children. The fixture's factory sets it, so bars
    // made through add<InfoBar> leave it null.
    TextField* money = nullptr;
};

class Scene : public Clip {
public:
    // Fills itself instead of going through a factory. populate has to run first, because require
    // looks among the children it creates.
    Scene(Library& lib, int level) : level(level) {
        lib.populate(*this, "Scene");
        info_bar = &require<InfoBar>("info_bar");
    }
    int level;
    InfoBar* info_bar;
};

class Scroller : public Clip {
public:
    // Starts as "unset" so that an empty linkage written by the factory differs from no write at
    // all.
    std::string builtFrom = "unset";
};

// Reaches InfoBar by two routes: info_bar names a clip whose own entry carries the class, while
// bar2 names class and linkage itself. InfoBar stops on frame 1, so the placed frames 3 and 2 show
// what a placement does after that stop.
constexpr const char* LIBRARY = R"({
  "clips": {
    "InfoBar": {"class": "InfoBar", "frames": 3,
      "children": [{"name": "money", "kind": "text", "text": "0조각"}],
      "actions": {"1": "stop"}},
    "Scene": {"frames": 2, "children": [
      {"name": "info_bar", "kind": "clip", "linkage": "InfoBar", "x": 10, "y": 20, "scale": 2, "alpha": 0.5,
       "visible": false, "mouseEnabled": false, "mouseChildren": false, "tint": "#808080", "frame": 3, "play": false},
      {"name": "list", "kind": "class", "class": "Scroller", "y": 100},
      {"name": "bar2", "kind": "class", "class": "InfoBar", "linkage": "InfoBar", "frame": 2}
    ]}
  }
})";

class LibraryClasses : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("library/scene.json", LIBRARY);
        // The order is fixed: construct, populate from the linkage, then look up money, which does
        // not exist earlier. The lambda captures the fixture to log into made, so the fixture must
        // outlive every build.
        registry.add("InfoBar", [this](Library& lib, const std::string& linkage) -> std::unique_ptr<Clip> {
            auto bar = std::make_unique<InfoBar>();
            bar->builtFrom = linkage;
            lib.populate(*bar, linkage);
            bar->money = &bar->require<TextField>("money");
            made.push_back("InfoBar:" + linkage);
            return bar;
        });
        // Skips populate, since a placement that names only a class passes an empty linkage and
        // there is nothing to fill from.
        registry.add("Scroller", [this](Library&, const std::string& linkage) -> std::unique_ptr<Clip> {
            auto s = std::make_unique<Scroller>();
            s->builtFrom = linkage;
            s->x = 999;  // the placement decides where it sits
            made.push_back("Scroller:" + linkage);
            return s;
        });
    }
    TempAssets assets;
    ClassRegistry registry;
    // Log of factory calls in the order they ran, as "class:linkage".
    std::vector<std::string> made;
};

TEST_F(LibraryClasses, PlacedChildrenOfALinkedClassAreBuiltByTheRegistryWithTheirPlacementApplied) {
    auto lib = Library::load(assets.dir(), registry);
    ASSERT_TRUE(lib.ok()) << lib.error();
    Scene scene(*lib.value(), 7);
    EXPECT_EQ(scene.level, 7);
    EXPECT_EQ(scene.totalFrames(), 2);

    InfoBar& bar = *scene.info_bar;
    EXPECT_EQ(bar.name, "info_bar");
    EXPECT_EQ(bar.builtFrom, "InfoBar");
    ASSERT_TRUE(bar.money);
    EXPECT_EQ(bar.money->text(), "0조각");
    EXPECT_EQ(bar.x, 10);
    EXPECT_EQ(bar.y, 20);
    // The single "scale" of 2 in the data sets both axes.
    EXPECT_EQ(bar.scaleX, 2);
    EXPECT_EQ(bar.scaleY, 2);
    EXPECT_EQ(bar.alpha, 0.5);
    EXPECT_FALSE(bar.visible);
    EXPECT_FALSE(bar.mouseEnabled);
    EXPECT_FALSE(bar.mouseChildren);
    // Hex 80 is 128, so the channel is 128 / 255, about 0.502, compared with a tolerance because
    // it is a fraction.
    EXPECT_NEAR(bar.tint.r, 128 / 255.0, 1e-9);
    EXPECT_EQ(bar.currentFrame(), 3);
    EXPECT_FALSE(bar.isPlaying());

    auto& list = scene.require<Scroller>("list");
    EXPECT_EQ(list.builtFrom, "");  // named only by class: no clip to fill it from
    // The factory left x at 999 and the placement gives no x, so 0 shows that omitted values are
    // written as defaults too.
    EXPECT_EQ(list.x, 0);
    EXPECT_EQ(list.y, 100);

    // "kind": "class" with a linkage; the placed frame moves it on from the frame 1 its class entered.
    auto& bar2 = scene.require<InfoBar>("bar2");
    EXPECT_EQ(bar2.currentFrame(), 2);
    // The stop on frame 1 ran during populate; being placed on frame 2 without "play": false sets
    // the clip playing again.
    EXPECT_TRUE(bar2.isPlaying());

    // Factories run in the order of the children in the data, and the Scroller entry ends in an
    // empty linkage.
    EXPECT_EQ(made, (std::vector<std::string>{"InfoBar:InfoBar", "Scroller:", "InfoBar:InfoBar"}));
}

TEST_F(LibraryClasses, CreatingALinkedClipGoesThroughItsClass) {
    auto lib = Library::load(assets.dir(), registry);
    ASSERT_TRUE(lib.ok()) << lib.error();
    auto clip = lib.value()->createClip("InfoBar");
    auto* bar = dynamic_cast<InfoBar*>(clip.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->builtFrom, "InfoBar");
    EXPECT_FALSE(bar->isPlaying());  // frame 1's stop ran while its class populated it
    // create returns a more general type than createClip, hence the cast, but it also reaches the
    // registered class.
    auto obj = lib.value()->create("InfoBar");
    EXPECT_TRUE(dynamic_cast<InfoBar*>(obj.get()));
}

TEST_F(LibraryClasses, WithoutARegistryLinkedClassesAreBuiltAsPlainClips) {
    // With no registry passed, class names in the data are not an error, unlike in the partial
    // registry test below.
    auto lib = Library::load(assets.dir());
    ASSERT_TRUE(lib.ok()) << lib.error();
    auto scene = lib.value()->createClip("Scene");
    auto& bar = scene->require<Clip>("info_bar");
    EXPECT_FALSE(dynamic_cast<InfoBar*>(&bar));
    EXPECT_TRUE(bar.find<TextField>("money"));
    EXPECT_EQ(bar.currentFrame(), 3);
    // A child known only by its class has no clip behind it, so it becomes an empty Clip.
    EXPECT_EQ(scene->require<Clip>("list").numChildren(), 0);
    EXPECT_TRUE(made.empty());
}

TEST_F(LibraryClasses, ClassesTheDataNamesMustBeRegistered) {
    ClassRegistry partial;
    // InfoBar is present, so the first name that fails is Scroller, second child of Scene and
    // therefore children[1].
    partial.add<InfoBar>("InfoBar");
    auto lib = Library::load(assets.dir(), partial);
    ASSERT_FALSE(lib.ok());
    EXPECT_NE(lib.error().find("library/scene.json: clips.Scene.children[1].class: class \"Scroller\" is not registered"),
              std::string::npos)
        << lib.error();
}

TEST(LibraryClassRegistry, TheTemplateFormBuildsTheClassFromItsLinkage) {
    TempAssets assets;
    assets.write("library/a.json", R"({"clips": {"InfoBar": {"class": "InfoBar", "children": [{"name": "money", "kind": "text"}]}}})");
    ClassRegistry registry;
    registry.add<InfoBar>("InfoBar");
    EXPECT_TRUE(registry.has("InfoBar"));
    EXPECT_FALSE(registry.has("Other"));
    EXPECT_EQ(registry.names(), std::vector<std::string>{"InfoBar"});
    auto lib = Library::load(assets.dir(), registry);
    ASSERT_TRUE(lib.ok()) << lib.error();
    auto clip = lib.value()->createClip("InfoBar");
    ASSERT_TRUE(dynamic_cast<InfoBar*>(clip.get()));
    // Finding money shows that the template form populates the object as well as constructing it.
    EXPECT_TRUE(clip->find<TextField>("money"));
}

TEST(LibraryClassRegistry, RegisteringANameTwiceIsAProgrammingError) {
    ClassRegistry registry;
    registry.add<InfoBar>("InfoBar");
    EXPECT_DEATH(registry.add<InfoBar>("InfoBar"), "\"InfoBar\" is registered twice");
}

// Owners handed down by the fill: a panel placed in a board placed in a screen gets the screen, as
// the type the screen is offered as; a class built where no owner is offered stops the program.
struct Owner {
    virtual ~Owner() = default;
    int id = 0;
};
// Adds nothing to Owner; it exists so that one object can be offered under either type.
struct OtherOwner : Owner {};

class Panel : public Clip {
public:
    // There is no default constructor, so a factory must find an owner first. Only a reference is
    // kept, so the owner has to outlive the panel.
    explicit Panel(Owner& parentMC) : parentMC(parentMC) {}
    Owner& parentMC;
};

class OwnedClasses : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("library/owned.json", R"({"clips": {
          "Panel": {"class": "Panel"},
          "Board": {"children": [{"name": "panel", "kind": "clip", "linkage": "Panel"}]},
          "Screen": {"children": [{"name": "board", "kind": "clip", "linkage": "Board"},
                                  {"name": "panel2", "kind": "class", "class": "Panel"}]}}})");
        // This factory form also receives the build context. The name passed to owner is what the
        // failure message quotes when no owner was offered.
        registry.add("Panel", [](Library&, const std::string&, const BuildContext& context) -> std::unique_ptr<Clip> {
            return std::make_unique<Panel>(context.owner<Owner>("Panel"));
        });
        auto loaded = Library::load(assets.dir(), registry);
        // Throwing makes gtest record a fatal failure in SetUp and skip the test body, so lib is
        // not used while null.
        if (!loaded) throw std::runtime_error(loaded.error());
        lib = std::move(loaded.value());
    }
    TempAssets assets;
    ClassRegistry registry;
    std::unique_ptr<Library> lib;
};

TEST_F(OwnedClasses, EveryClassInsideTheFillGetsTheOwnerOfferedAsItsType) {
    OtherOwner screen;
    Clip target;
    // The object is an OtherOwner but is offered as Owner, the type the factory asks for.
    lib->populate(target, "Screen", BuildContext().with<Owner>(screen));
    EXPECT_EQ(&target.require<Panel>("board/panel").parentMC, &screen) << "handed down through a plain clip";
    EXPECT_EQ(&target.require<Panel>("panel2").parentMC, &screen);
    auto made = lib->createClip("Board", BuildContext().with<Owner>(screen));
    EXPECT_EQ(&made->require<Panel>("panel").parentMC, &screen);
}

TEST_F(OwnedClasses, TheLatestOfferOfATypeWinsAndOnlyTheTypesNamedAreOffered) {
    Owner outer, inner;
    BuildContext context = BuildContext().with<Owner>(outer).with<Owner>(inner);
    EXPECT_EQ(context.find<Owner>(), &inner);
    // Lookup goes by the type named in with, so an offer as Owner does not answer for a derived
    // type.
    EXPECT_EQ(context.find<OtherOwner>(), nullptr);
    OtherOwner both;
    BuildContext two = BuildContext().with<Owner, OtherOwner>(both);
    EXPECT_EQ(two.find<Owner>(), &both);
    EXPECT_EQ(two.find<OtherOwner>(), &both);
}

TEST_F(OwnedClasses, AClassBuiltWithNoOwnerStopsAndNamesTheClass) {
    Clip target;
    // No context is passed, so the Panel factory finds no owner and the child process of the death
    // test ends with this message.
    EXPECT_DEATH(lib->populate(target, "Screen"), "class \"Panel\" is built with no owner of type");
}

}  // namespace
}  // namespace pelmo
