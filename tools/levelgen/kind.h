#pragma once
// Every kind of thing a scene can draw, with what a difference may do to it.
#include <cstdint>

namespace levelgen {

enum class Hull { Rect, Ellipse };

// X(name, hull, asymmetric, recolourable)
#define LEVELGEN_KINDS(X)                  \
  /* backdrops */                          \
  X(Sky, Rect, false, false)               \
  X(Mountains, Rect, false, false)         \
  X(Hills, Rect, false, false)             \
  X(Sea, Rect, false, false)               \
  X(Ground, Rect, false, false)            \
  X(Road, Rect, false, false)              \
  X(Wall, Rect, false, false)              \
  X(Floor, Rect, false, false)             \
  X(Tiles, Rect, false, false)             \
  X(StarField, Rect, false, false)         \
  X(PetalRain, Rect, false, false)         \
  X(Skyline, Rect, false, false)           \
  X(Weather, Rect, false, false)           \
  X(Stairs, Rect, false, false)            \
  X(SideWall, Rect, false, false)          \
  X(Doorway, Rect, false, false)           \
  X(Ceiling, Rect, false, false)           \
  /* nature */                             \
  X(Cloud, Ellipse, true, false)           \
  X(Sun, Ellipse, false, false)             \
  X(Moon, Ellipse, true, false)            \
  X(Star, Ellipse, false, true)            \
  X(Tree, Rect, true, true)                \
  X(BlossomTree, Rect, true, true)         \
  X(PineTree, Rect, false, true)           \
  X(Bush, Ellipse, false, true)            \
  X(Flower, Rect, false, true)             \
  X(Tulip, Rect, true, true)               \
  X(Sunflower, Rect, true, true)           \
  X(Blossom, Ellipse, false, true)         \
  X(Mushroom, Rect, true, true)            \
  X(Rock, Rect, true, true)             \
  X(GrassTuft, Rect, true, true)           \
  X(Bird, Rect, true, true)                \
  X(Butterfly, Rect, false, true)          \
  X(Cat, Rect, true, true)                 \
  X(Dog, Rect, true, true)                 \
  X(Fish, Rect, true, true)             \
  X(Shell, Ellipse, true, true)            \
  X(Balloon, Rect, true, true)             \
  X(Kite, Rect, true, true)                \
  /* anime props */                        \
  X(Character, Rect, true, true)           \
  X(Bow, Rect, false, true)                \
  X(Hat, Rect, true, true)                 \
  X(Torii, Rect, false, true)              \
  X(StoneLantern, Rect, false, false)      \
  X(PaperLantern, Ellipse, false, true)    \
  X(LanternString, Rect, false, false)     \
  X(House, Rect, true, true)               \
  X(Boat, Rect, true, true)                \
  X(Lighthouse, Rect, false, true)         \
  X(Parasol, Rect, true, true)             \
  X(BeachBall, Ellipse, true, true)        \
  X(Firework, Ellipse, false, true)        \
  X(Stall, Rect, true, true)               \
  X(VendingMachine, Rect, true, true)      \
  X(Umbrella, Rect, true, true)            \
  X(Windmill, Rect, true, true)            \
  X(Bench, Rect, true, true)               \
  X(Signpost, Rect, true, true)            \
  X(Onigiri, Rect, true, true)          \
  X(Fence, Rect, false, true)              \
  X(Pole, Rect, true, false)               \
  /* home */                               \
  X(Window, Rect, false, true)             \
  X(Curtain, Rect, true, true)             \
  X(Sofa, Rect, true, true)                \
  X(Cushion, Ellipse, true, true)          \
  X(Table, Rect, false, true)              \
  X(Shelf, Rect, false, true)              \
  X(Book, Rect, true, true)                \
  X(BookStack, Rect, true, true)           \
  X(Frame, Rect, true, true)               \
  X(Clock, Ellipse, true, true)            \
  X(Lamp, Rect, true, true)                \
  X(FloorLamp, Rect, true, true)           \
  X(PottedPlant, Rect, true, true)         \
  X(Vase, Rect, true, true)                \
  X(Mug, Rect, true, true)                 \
  X(Teapot, Rect, true, true)              \
  X(Kettle, Rect, true, true)              \
  X(Pot, Rect, true, true)                 \
  X(Pan, Rect, true, true)                 \
  X(FruitBowl, Rect, true, true)           \
  X(Apple, Ellipse, true, true)            \
  X(Bottle, Rect, true, true)              \
  X(Jar, Rect, true, true)                 \
  X(Cabinet, Rect, false, true)            \
  X(Counter, Rect, false, true)            \
  X(Fridge, Rect, true, true)              \
  X(Stove, Rect, false, true)              \
  X(Rug, Rect, false, true)                \
  X(Laptop, Rect, true, true)              \
  X(Candle, Rect, true, true)              \
  X(Utensils, Rect, true, true)            \
  X(Plate, Ellipse, true, true)            \
  X(Toy, Ellipse, true, true)              \
  /* outdoors, everyday */                 \
  X(Building, Rect, true, true)            \
  X(Awning, Rect, true, true)              \
  X(Car, Rect, true, true)                 \
  X(Bicycle, Rect, true, true)             \
  X(StreetLamp, Rect, true, true)          \
  X(TrafficSign, Rect, true, true)         \
  X(Bin, Rect, true, true)                 \
  X(Hydrant, Rect, true, true)             \
  X(Mailbox, Rect, true, true)             \
  X(Birdhouse, Rect, true, true)           \
  X(Gnome, Rect, true, true)               \
  X(WateringCan, Rect, true, true)         \
  X(Shed, Rect, true, true)                \
  X(Planter, Rect, true, true)             \
  X(Person, Rect, true, true)              \
  /* places */                             \
  X(Blackboard, Rect, true, true)          \
  X(Stool, Rect, false, true)              \
  X(Bowl, Rect, true, true)                \
  X(Crate, Rect, true, true)               \
  X(Tent, Rect, true, true)                \
  X(Bed, Rect, true, true)                 \
  X(Chair, Rect, true, true)               \
  X(Snowman, Rect, true, true)             \
  X(WashingMachine, Rect, true, true)      \
  X(Piano, Rect, true, true)               \
  X(Telescope, Rect, true, true)           \
  X(FerrisWheel, Rect, false, true)        \
  X(Banner, Rect, true, true)              \
  X(Barrel, Rect, false, true)             \
  X(Sheep, Rect, true, true)               \
  X(Slide, Rect, true, true)               \
  X(Train, Rect, true, true)               \
  X(Bathtub, Rect, true, true)             \
  X(Bamboo, Rect, true, true)              \
  X(Duck, Rect, true, true)                \
  X(Easel, Rect, true, true)

enum class Kind : uint8_t {
#define LEVELGEN_ENUM(name, hull, asym, recol) name,
  LEVELGEN_KINDS(LEVELGEN_ENUM)
#undef LEVELGEN_ENUM
      Count
};

struct KindInfo {
  const char* name;
  Hull hull;
  bool asymmetric;    // mirroring it shows
  bool recolourable;  // c[0] covers a good share of it
};

const KindInfo& Info(Kind k);

}  // namespace levelgen
