// Every picture of the data folder's symbols folder that the map styles and
// the sports-pitch overlay name, with how it is drawn. A missing picture makes
// Mapnik refuse the whole map definition, so this list must hold them all.
#include "symbol_table.h"

namespace {
// Category colours of the point-of-interest pictures.
constexpr uint32_t Sustenance = 0xC77400;
// Plate colour of the library, school and university rows. The glyph is painted in white on top,
// so a category colour has to be dark enough for white to stand out. SetColor turns this one into
// 138, 106 and 30 out of 255.
constexpr uint32_t Education = 0x8A6A1E;
// Used by the transportation rows except taxi.png, which carries its own yellow. Changing a
// constant here recolours each row that names it, while rows with a literal colour keep theirs.
constexpr uint32_t Transport = 0x0A6FC2;
// Shared by the cash machine, bank and currency exchange rows. These all have square plates, so
// the colour fills a rounded square with a corner radius of a fifth of the side, 4 pixels at 20 by
// 20.
constexpr uint32_t Financial = 0x3C8A3A;
// Used by the healthcare rows except firstaid.png, which has a literal green. That row and
// medicine.png carry the same cross glyph, so the plate colour is what tells the two apart.
constexpr uint32_t Health = 0xD0214E;
// Used by the entertainment rows except fountain-2.png, which is blue, and also by themepark.png,
// which is listed with the tourism rows. The colour follows the constant named in the row, not the
// group in which the row stands.
constexpr uint32_t Entertainment = 0x8C3DAB;
// Covers the museums, the hut and the historic places of the tourism group. Lodging and
// information rows there use the literal 0x0092DA, and outdoor rows such as camping the literal
// 0x2E7D32, so changing this constant does not recolour the whole group.
constexpr uint32_t Tourism = 0x734A08;
// Neutral grey for rows without a category of their own. Besides filling plates, it is the line
// colour of the wind turbine, mast and gate, which have no plate and are drawn straight on the
// transparent ground.
constexpr uint32_t Other = 0x505050;
// Used by the four places of worship. They share a circular plate of 18 by 18, with a radius of
// 8.5 after the half-pixel inset, so only the glyph differs between them.
constexpr uint32_t Worship = 0x202020;
// Used by the halt and the two station sizes. Their glyphs are empty, so shape and size alone
// separate them: the halt is a circle of radius 3.5 in 8 by 8 pixels, and the stations are squares
// of 10 and 14.
constexpr uint32_t Rail = 0x4455CC;
}  // namespace

// The name is the file name inside the symbols folder and must be unique, since a later row with
// the same name would overwrite the earlier picture. Sizes are in pixels. Rows with the Pitch
// shape have colour 0 because DrawPitch paints in white and never reads it; their glyph is a key
// that must match a sport name in DrawPitch exactly. Plates alone draw the glyph as text, in UTF-8
// as Cairo expects. The extern declaration in the included header gives this const array external
// linkage; without it, other source files could not link to it.
const SymbolPicture SymbolPictures[] = {
    // Stations and crossings.
    {"halt.png", 8, 8, SymbolShape::Circle, Rail, ""},
    {"station_small.png", 10, 10, SymbolShape::Square, Rail, ""},
    {"station.png", 14, 14, SymbolShape::Square, Rail, ""},
    {"level_crossing.png", 12, 12, SymbolShape::Crossing, 0xCC0000, ""},
    {"levelcrossing.png", 12, 12, SymbolShape::Crossing, 0xCC0000, ""},
    // Other symbols.
    {"airport.png", 20, 20, SymbolShape::Circle, 0x6692DA, "\u2708"},
    {"windturbine.png", 16, 20, SymbolShape::WindTurbine, Other, ""},
    {"windmill-2.png", 20, 20, SymbolShape::Square, Other, "\u2715"},
    {"mobilephonetower.png", 16, 20, SymbolShape::Mast, Other, ""},
    {"mini_round.png", 14, 14, SymbolShape::Circle, Other, "\u21BB"},
    {"gate2.png", 14, 14, SymbolShape::Gate, Other, ""},
    {"cross-2.png", 18, 18, SymbolShape::Circle, Worship, "\u271D"},
    {"mosquee.png", 18, 18, SymbolShape::Circle, Worship, "\u262A"},
    {"sikh.png", 18, 18, SymbolShape::Circle, Worship, "\u262C"},
    {"jewishquarter.png", 18, 18, SymbolShape::Circle, Worship, "\u2721"},
    {"postal.png", 18, 18, SymbolShape::Square, 0xD4A017, "\u2709"},
    {"office-building.png", 20, 20, SymbolShape::Square, 0xD4A017, "\u2709"},
    {"telephone.png", 18, 18, SymbolShape::Square, Other, "\u260E"},
    {"court.png", 20, 20, SymbolShape::Square, Other, "\u2696"},
    {"embassy.png", 20, 20, SymbolShape::Square, Other, "\u2691"},
    {"fire.png", 20, 20, SymbolShape::Square, 0xCC2200, "\u2668"},
    {"clock.png", 18, 18, SymbolShape::Circle, Other, "\u25F7"},
    {"prison.png", 20, 20, SymbolShape::Square, Other, "\u25A5"},
    {"police.png", 20, 20, SymbolShape::Square, 0x1F3F8F, "\u2605"},
    {"recycle.png", 18, 18, SymbolShape::Square, 0x2E8B2E, "\u267B"},
    {"toilets.png", 20, 20, SymbolShape::Square, Other, "WC"},
    // Sustenance.
    {"bar_coktail.png", 20, 20, SymbolShape::Square, Sustenance, "Y"},
    {"cafetaria.png", 20, 20, SymbolShape::Square, Sustenance, "\u2615"},
    {"bar.png", 20, 20, SymbolShape::Square, Sustenance, "B"},
    {"restaurant.png", 20, 20, SymbolShape::Square, Sustenance, "R"},
    {"barbecue.png", 20, 20, SymbolShape::Square, Sustenance, "\u2668"},
    {"beergarden.png", 20, 20, SymbolShape::Square, 0x4E8A1E, "B"},
    {"fastfood.png", 20, 20, SymbolShape::Square, Sustenance, "F"},
    {"icecream.png", 20, 20, SymbolShape::Square, Sustenance, "\u25BC"},
    // Education.
    {"library.png", 20, 20, SymbolShape::Square, Education, "L"},
    {"school.png", 20, 20, SymbolShape::Square, Education, "\u270E"},
    {"university.png", 20, 20, SymbolShape::Square, Education, "U"},
    // Transportation.
    {"busstop.png", 18, 18, SymbolShape::Square, Transport, "B"},
    {"fillingstation.png", 20, 20, SymbolShape::Square, Transport, "F"},
    {"parkinggarage.png", 18, 18, SymbolShape::Square, Transport, "P"},
    {"carrental.png", 20, 20, SymbolShape::Square, Transport, "C"},
    {"carwash.png", 20, 20, SymbolShape::Square, Transport, "\u2248"},
    {"e-bike-charging.png", 20, 20, SymbolShape::Square, Transport, "\u26A1"},
    {"ferry.png", 20, 20, SymbolShape::Square, Transport, "\u2693"},
    {"taxi.png", 20, 20, SymbolShape::Square, 0xE0B000, "T"},
    // Financial.
    {"atm-2.png", 20, 20, SymbolShape::Square, Financial, "\u20AC"},
    {"bank.png", 20, 20, SymbolShape::Square, Financial, "$"},
    {"currencyexchange.png", 20, 20, SymbolShape::Square, Financial, "\u21C4"},
    // Healthcare.
    {"hospital-building.png", 20, 20, SymbolShape::Square, Health, "H"},
    {"medicine.png", 20, 20, SymbolShape::Square, Health, "\u271A"},
    {"dentist.png", 20, 20, SymbolShape::Square, Health, "D"},
    {"firstaid.png", 20, 20, SymbolShape::Square, 0x2E8B2E, "\u271A"},
    {"nursing_home_icon.png", 20, 20, SymbolShape::Square, Health, "\u2665"},
    {"medicalstore.png", 20, 20, SymbolShape::Square, Health, "\u2695"},
    {"sozialeeinrichtung.png", 20, 20, SymbolShape::Square, Health, "\u263A"},
    {"veterinary.png", 20, 20, SymbolShape::Square, Health, "V"},
    // Entertainment.
    {"art-museum-2.png", 20, 20, SymbolShape::Square, Entertainment, "\u25C8"},
    {"cinema.png", 20, 20, SymbolShape::Square, Entertainment, "\u25B6"},
    {"communitycentre.png", 20, 20, SymbolShape::Square, Entertainment, "\u2302"},
    {"fountain-2.png", 20, 20, SymbolShape::Square, 0x1E7FC0, "\u2248"},
    {"radio-station-2.png", 20, 20, SymbolShape::Square, Entertainment, "\u2301"},
    {"theater.png", 20, 20, SymbolShape::Square, Entertainment, "\u263B"},
    // Tourism.
    {"hotel_0star.png", 20, 20, SymbolShape::Square, 0x0092DA, "H"},
    {"museum_art.png", 20, 20, SymbolShape::Square, Tourism, "M"},
    {"hut.png", 20, 20, SymbolShape::Square, Tourism, "\u2302"},
    {"pyramid.png", 20, 20, SymbolShape::Square, 0x2E7D32, "\u25B2"},
    {"camping-2.png", 20, 20, SymbolShape::Square, 0x2E7D32, "\u25B3"},
    {"house.png", 20, 20, SymbolShape::Square, 0x0092DA, "\u2302"},
    {"hostel_0star.png", 20, 20, SymbolShape::Square, 0x0092DA, "h"},
    {"information.png", 20, 20, SymbolShape::Square, 0x0092DA, "i"},
    {"motel-2.png", 20, 20, SymbolShape::Square, 0x0092DA, "M"},
    {"picnic-2.png", 20, 20, SymbolShape::Square, 0x2E7D32, "\u2663"},
    {"themepark.png", 20, 20, SymbolShape::Square, Entertainment, "\u2638"},
    {"zoo-2.png", 20, 20, SymbolShape::Square, 0x2E7D32, "\u265E"},
    {"museum_archeological.png", 20, 20, SymbolShape::Square, Tourism, "\u26B1"},
    {"battlefield.png", 20, 20, SymbolShape::Square, Tourism, "\u2694"},
    {"castle-2.png", 20, 20, SymbolShape::Square, Tourism, "\u265C"},
    {"farm-2.png", 20, 20, SymbolShape::Square, Tourism, "\u2302"},
    {"memorial.png", 20, 20, SymbolShape::Square, Tourism, "\u2020"},
    {"monument-historique.png", 20, 20, SymbolShape::Square, Tourism, "\u2656"},
    {"ruins-2.png", 20, 20, SymbolShape::Square, Tourism, "\u2591"},
    {"shipwreck.png", 20, 20, SymbolShape::Square, Tourism, "\u2693"},
    {"battleship-3.png", 20, 20, SymbolShape::Square, Tourism, "\u2693"},
    // Line patterns of rope-ways and cliffs.
    {"cable_car.png", 24, 8, SymbolShape::CableCar, 0x303030, ""},
    {"chair_lift.png", 16, 8, SymbolShape::ChairLift, 0x303030, ""},
    {"cliff.png", 12, 8, SymbolShape::Cliff, 0x707070, ""},
    {"cliff2.png", 16, 12, SymbolShape::Cliff, 0x707070, ""},
    // Trees (scaled by the style from 0.1 to 2.5).
    {"tree.png", 32, 32, SymbolShape::Tree, 0x3D8B37, ""},
    // Fringes of area outlines: fine, medium, rough. Mask green like the fills,
    // since the class image is tinted as a whole afterwards.
    {"fringe_0.png", 8, 4, SymbolShape::Fringe, 0x00FF00, ""},
    {"fringe_1.png", 12, 8, SymbolShape::Fringe, 0x00FF00, ""},
    {"fringe_2.png", 16, 12, SymbolShape::Fringe, 0x00FF00, ""},
    // Place points of the label styles.
    {"waypoint_3.png", 3, 3, SymbolShape::Waypoint, 0x303030, ""},
    {"waypoint_4.png", 4, 4, SymbolShape::Waypoint, 0x303030, ""},
    {"waypoint_8.png", 8, 8, SymbolShape::Waypoint, 0x303030, ""},
    {"waypoint_12.png", 12, 12, SymbolShape::Waypoint, 0x303030, ""},
    {"waypoint_16.png", 16, 16, SymbolShape::Waypoint, 0x303030, ""},
    // Road shields: 17 pixels high, 10 + 7 pixels per character wide.
    {"motorway_shield1.png", 17, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"motorway_shield2.png", 24, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"motorway_shield3.png", 31, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"motorway_shield4.png", 38, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"motorway_shield5.png", 45, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"motorway_shield6.png", 52, 17, SymbolShape::Shield, 0x2E5DA8, ""},
    {"trunk_shield1.png", 17, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield2.png", 24, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield3.png", 31, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield4.png", 38, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield5.png", 45, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield6.png", 52, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield7.png", 59, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"trunk_shield8.png", 66, 17, SymbolShape::Shield, 0x9ED69E, ""},
    {"primary_shield1.png", 17, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield2.png", 24, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield3.png", 31, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield4.png", 38, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield5.png", 45, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield6.png", 52, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield7.png", 59, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"primary_shield8.png", 66, 17, SymbolShape::Shield, 0xF2A6A6, ""},
    {"secondary_shield1.png", 17, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield2.png", 24, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield3.png", 31, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield4.png", 38, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield5.png", 45, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield6.png", 52, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield7.png", 59, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"secondary_shield8.png", 66, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield1.png", 17, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield2.png", 24, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield3.png", 31, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield4.png", 38, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield5.png", 45, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield6.png", 52, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield7.png", 59, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    {"tertiary_shield8.png", 66, 17, SymbolShape::Shield, 0xFFFFFF, ""},
    // Pitch markings of the sports-pitch overlay (white lines; the overlay
    // recolours them), about 1 pixel per 0.6 m of a real pitch.
    {"sports-soccer.png", 116, 180, SymbolShape::Pitch, 0, "soccer"},
    {"sports-tennis.png", 60, 130, SymbolShape::Pitch, 0, "tennis"},
    {"sports-volleyball.png", 60, 108, SymbolShape::Pitch, 0, "volleyball"},
    {"sports-basketball.png", 84, 150, SymbolShape::Pitch, 0, "basketball"},
    {"sports-multi.png", 84, 150, SymbolShape::Pitch, 0, "multi"},
    {"sports-foot-us_2.png", 84, 184, SymbolShape::Pitch, 0, "american_football"},
    {"sports-hockey_2.png", 90, 150, SymbolShape::Pitch, 0, "hockey"},
    {"sports-handball.png", 70, 130, SymbolShape::Pitch, 0, "handball"},
    {"sports-rugby_2.png", 116, 180, SymbolShape::Pitch, 0, "rugby"},
    {"sports-baseball_2a.png", 160, 160, SymbolShape::Pitch, 0, "baseball_field"},
    {"sports-baseball_2b.png", 160, 160, SymbolShape::Pitch, 0, "baseball_bases"},
    {"sports-lacrosse.png", 90, 170, SymbolShape::Pitch, 0, "lacrosse"},
};
// Has to be computed here, where the rows are visible: the header declares the array without a
// size, so sizeof does not work on it elsewhere. A new row is counted by itself, and both
// DrawSymbolPictures and SymbolPictureNames pick it up through this value. The shield widths
// follow the same kind of rule and have to be kept by hand: three characters need 10 + 3 * 7 = 31
// pixels, eight need 66. The division has no remainder, and the result is a compile-time constant,
// so it is ready before code that runs at start-up.
const int SymbolPictureCount = sizeof(SymbolPictures) / sizeof(SymbolPictures[0]);
