// The rules of the symbol styles of class 122 (constant data).
#include "stylewriter/symbol_style_tables.h"

namespace {

using K = SymbolKind;
// This alias also stands inside the POI macro further down, so renaming it breaks the
// point-of-interest tables as well as the rows that spell it out.
constexpr K P = K::kPoint;
// Taken by mini roundabouts, gates, the four places of worship and parking; the other point rows
// use P. Changing a row between the two changes how its picture competes for space on a crowded
// map.
constexpr K N = K::kPointNoOverlap;
// Used for the aerialway and cliff tables, whose pictures are repeated along a line instead of
// being set at one point.
constexpr K L = K::kLinePattern;

// ---- "stations" -------------------------------------------------------------------
constexpr SymbolText kStopSmall = {"book-fonts", "8", "#66f", "-8"};
// The label texts are named constants at namespace scope because the rule rows store their
// addresses, and a constexpr table accepts only addresses of objects with static storage.
constexpr SymbolText kStopLarge = {"book-fonts", "10", "#66f", "-10"};
// Serves stations from 1:50000 to 1:20000; below that kStationLarge takes over with a bigger size
// and a larger offset, -14 instead of -8.
constexpr SymbolText kStationSmall = {"bold-fonts", "9", "#66f", "-8"};
constexpr SymbolText kStationLarge = {"bold-fonts", "11", "#66f", "-14"};
constexpr const char kStation[] = "[railway]='station'";
// The row for the larger stop label spells this condition out again with slightly different
// spacing, so a change here has to be repeated there or pictures and labels will select different
// features.
constexpr const char kStop[] = "[railway]='halt' or [railway]='tram_stop' or [aerialway]='station'";

// Columns are filter, largest and smallest scale denominator, picture, kind and label; 0 leaves
// the near end open. Pictures and labels have separate rows because they switch at different
// scales. At 1:22000 a station gets station.png, which starts at 25000, but still the small label,
// which lasts until 20000. Stops switch the other way round: at 1:22000 they have the large label
// and still halt.png. A null picture marks a label-only row and a null label a picture-only row,
// so a reader of the table must test both.
constexpr SymbolRule kStations[] = {
    {kStation, 250000, 100000, "halt.png", P, nullptr},
    {kStation, 100000, 25000, "station_small.png", P, nullptr},
    {kStation, 25000, 0, "station.png", P, nullptr},
    {kStop, 100000, 20000, "halt.png", P, nullptr},
    {kStop, 20000, 0, "station_small.png", P, nullptr},
    {kStop, 50000, 25000, nullptr, P, &kStopSmall},
    {"[railway] ='halt' or [railway]='tram_stop' or [aerialway]='station'", 25000, 0, nullptr, P,
     &kStopLarge},
    {kStation, 50000, 20000, nullptr, P, &kStationSmall},
    {kStation, 20000, 0, nullptr, P, &kStationLarge},
    {"[railway]='level_crossing'", 50000, 10000, "level_crossing.png", P, nullptr},
};

// ---- "symbols" ----------------------------------------------------------------------
constexpr SymbolText kAirportNear = {"bold-fonts", "8", "#6692da", "-12"};
// A null offset suits the rows from 1:500000 to 1:100000, which have no picture to keep clear of.
// The -12 variant goes with the airport picture further out, from 1:2000000 to 1:500000.
constexpr SymbolText kAirportFar = {"bold-fonts", "9", "#6692da", nullptr};
constexpr SymbolText kAerodromeNear = {"oblique-fonts", "8", "#6692da", "-12"};
constexpr SymbolText kAerodromeFar = {"oblique-fonts", "8", "#6692da", nullptr};

// Airports and aerodromes change from picture with name to name alone at 1:500000 and vanish below
// 1:100000. Aerodromes start only at 1:1000000, so at 1:1500000 just the airports appear.
constexpr SymbolRule kSymbols[] = {
    {"[aeroway]='airport'", 2000000, 500000, "airport.png", P, &kAirportNear},
    {"[aeroway]='airport'", 500000, 100000, nullptr, P, &kAirportFar},
    {"[aeroway]='aerodrome'", 1000000, 500000, "airport.png", P, &kAerodromeNear},
    {"[aeroway]='aerodrome'", 500000, 100000, nullptr, P, &kAerodromeFar},
    {"[railway]='level_crossing'", 50000, 10000, "levelcrossing.png", P, nullptr},
    {"[railway]='level_crossing'", 10000, 0, "levelcrossing.png", P, nullptr},
    {"[man_made]='power_wind' or ([power]='generator' and [power_source] = 'wind')", 20000, 0,
     "windturbine.png", P, nullptr},
    {"[man_made]='windmill'", 10000, 0, "windmill-2.png", P, nullptr},
    {"[man_made]='mast'", 20000, 0, "mobilephonetower.png", P, nullptr},
    {"[highway]='mini_roundabout'", 20000, 0, "mini_round.png", N, nullptr},
    {"[highway]='gate'", 20000, 0, "gate2.png", N, nullptr},
    {"[amenity]='place_of_worship' and [religion] = 'christian'", 20000, 0, "cross-2.png", N,
     nullptr},
    {"[amenity]='place_of_worship' and [religion] = 'muslim'", 20000, 0, "mosquee.png", N, nullptr},
    {"[amenity]='place_of_worship' and [religion] = 'sikh'", 20000, 0, "sikh.png", N, nullptr},
    {"[amenity]='place_of_worship' and [religion] = 'jewish'", 20000, 0, "jewishquarter.png", N,
     nullptr},
    {"[amenity]='post_box'", 20000, 0, "postal.png", P, nullptr},
    {"[amenity]='post_office'", 20000, 0, "office-building.png", P, nullptr},
    {"[amenity]='telephone'", 20000, 0, "telephone.png", P, nullptr},
    {"[amenity]='courthouse'", 20000, 0, "court.png", P, nullptr},
    {"[amenity]='embassy'", 20000, 0, "embassy.png", P, nullptr},
    {"[amenity]='fire_station'", 20000, 0, "fire.png", P, nullptr},
    {"[amenity]='clock'", 20000, 0, "clock.png", P, nullptr},
    {"[amenity]='prison'", 20000, 0, "prison.png", P, nullptr},
    {"[amenity]='police'", 20000, 0, "police.png", P, nullptr},
    {"[amenity]='recycling'", 20000, 0, "recycle.png", P, nullptr},
    {"[amenity]='toilets'", 20000, 0, "toilets.png", P, nullptr},
};

// ---- Points of interest (all up to 1:20000) ------------------------------------------
#define POI(filter, picture) {filter, 20000, 0, picture, P, nullptr}

// A POI row supplies only filter and picture; the macro adds 20000, 0, P and no label. The picture
// names are plain strings that the compiler cannot check against the picture files, so odd
// spellings must be kept unless the file is renamed too.
constexpr SymbolRule kSustenance[] = {
    POI("[amenity]='bar'", "bar_coktail.png"),
    POI("[amenity]='cafe'", "cafetaria.png"),
    POI("[amenity]='pub'", "bar.png"),
    POI("[amenity]='restaurant'", "restaurant.png"),
    POI("[amenity]='bbq'", "barbecue.png"),
    POI("[amenity]='biergarten'", "bar.png"),
    POI("[amenity]='biergarten'", "beergarden.png"),
    POI("[amenity]='fast_food'", "fastfood.png"),
    POI("[amenity]='ice_cream'", "icecream.png"),
};
constexpr SymbolRule kEducation[] = {
    POI("[amenity]='library'", "library.png"),
    POI("[amenity]='school'", "school.png"),
    POI("[amenity]='university'", "university.png"),
};
// Parking is written out in full because POI fixes the kind to P and this row needs N.
constexpr SymbolRule kTransportation[] = {
    POI("[amenity]='bus_station' or [highway]='bus_stop'", "busstop.png"),
    POI("[amenity]='fuel'", "fillingstation.png"),
    {"[amenity]='parking'", 20000, 0, "parkinggarage.png", N, nullptr},
    POI("[amenity]='car_rental'", "carrental.png"),
    POI("[amenity]='car_wash'", "carwash.png"),
    POI("[amenity]='charging_station'", "e-bike-charging.png"),
    POI("[amenity]='ferry_terminal'", "ferry.png"),
    POI("[amenity]='taxi'", "taxi.png"),
    POI("[amenity]='charging_station'", "e-bike-charging.png"),
};
constexpr SymbolRule kFinancial[] = {
    POI("[amenity]='atm'", "atm-2.png"),
    POI("[amenity]='bank'", "bank.png"),
    POI("[amenity]='bureau_de_change'", "currencyexchange.png"),
};
constexpr SymbolRule kHealthcare[] = {
    POI("[amenity]='hospital'", "hospital-building.png"),
    POI("[amenity]='clinic'", "medicine.png"),
    POI("[amenity]='dentist'", "dentist.png"),
    POI("[amenity]='doctors'", "firstaid.png"),
    POI("[amenity]='nursing_home'", "nursing_home_icon.png"),
    POI("[amenity]='pharmacy'", "medicalstore.png"),
    POI("[amenity]='social_facility'", "sozialeeinrichtung.png"),
    POI("[amenity]='veterinary'", "veterinary.png"),
};
// Two amenity values share one row here through "or", which keeps a single picture and scale range
// for both.
constexpr SymbolRule kEntertainment[] = {
    POI("[amenity]='arts_centre'", "art-museum-2.png"),
    POI("[amenity]='cinema'", "cinema.png"),
    POI("[amenity]='community_centre' or [amenity]='social_centre'", "communitycentre.png"),
    POI("[amenity]='fountain'", "fountain-2.png"),
    POI("[amenity]='studio'", "radio-station-2.png"),
    POI("[amenity]='theatre'", "theater.png"),
};
// The attraction rows need both tags. An attraction with historic=castle gets castle-2.png, while
// an attraction without one of the listed historic values matches no row of this table.
constexpr SymbolRule kTourism[] = {
    POI("[tourism]='hotel'", "hotel_0star.png"),
    POI("[tourism]='museum'", "museum_art.png"),
    POI("[tourism]='alpine_hut'", "hut.png"),
    POI("[tourism]='wilderness_hut'", "hut.png"),
    POI("[tourism]='camp_site'", "pyramid.png"),
    POI("[tourism]='caravan_site'", "camping-2.png"),
    POI("[tourism]='guest_house'", "house.png"),
    POI("[tourism]='hostel'", "hostel_0star.png"),
    POI("[tourism]='information'", "information.png"),
    POI("[tourism]='motel'", "motel-2.png"),
    POI("[tourism]='picnic_site'", "picnic-2.png"),
    POI("[tourism]='theme_park'", "themepark.png"),
    POI("[tourism]='zoo'", "zoo-2.png"),
    POI("[tourism]='artwork'", "art-museum-2.png"),
    POI("[tourism]='attraction' and [historic]='archaeological_site'", "museum_archeological.png"),
    POI("[tourism]='attraction' and [historic]='battlefield'", "battlefield.png"),
    POI("[tourism]='attraction' and [historic]='castle'", "castle-2.png"),
    POI("[tourism]='attraction' and [historic]='farm'", "farm-2.png"),
    POI("[tourism]='attraction' and [historic]='memorial'", "memorial.png"),
    POI("[tourism]='attraction' and [historic]='monument'", "monument-historique.png"),
    POI("[tourism]='attraction' and [historic]='ruins'", "ruins-2.png"),
    POI("[tourism]='attraction' and [historic]='wreck'", "shipwreck.png"),
    POI("[tourism]='attraction' and [historic]='ship'", "battleship-3.png"),
};
#undef POI

// ---- Line pictures -----------------------------------------------------------------
constexpr SymbolRule kAerialways[] = {
    {"[aerialway] = 'cable_car' or [aerialway]='gondola'", 200000, 0, "cable_car.png", L, nullptr},
    {"[aerialway] = 'chair_lift'", 200000, 0, "chair_lift.png", L, nullptr},
};
// Cliffs change picture at 1:20000, while embankments first appear there and use the picture that
// cliffs had further out. At 1:15000 a cliff therefore draws cliff2.png and an embankment
// cliff.png.
constexpr SymbolRule kCliffs[] = {
    {"[natural] = 'cliff'", 100000, 20000, "cliff.png", L, nullptr},
    {"[natural] = 'cliff'", 20000, 0, "cliff2.png", L, nullptr},
    {"[man_made] = 'embankment'", 20000, 0, "cliff.png", L, nullptr},
};

// Taking the table by array reference lets the compiler deduce its length, so a row added to a
// table is counted without further edits. For kAerialways, Count is 2.
template <size_t Count>
constexpr SymbolStyle Style(const char* name, const SymbolRule (&rules)[Count]) {
  return SymbolStyle{name, rules, Count};
}

}  // namespace

// The tables above have internal linkage, so other files reach them only through these objects.
// Style is constexpr and its arguments are constants, so the objects are ready before any dynamic
// initialisation runs.
const SymbolStyle kStationsStyle = Style("stations", kStations);
const SymbolStyle kSymbolsStyle = Style("symbols", kSymbols);
const SymbolStyle kSustenanceStyle = Style("pointsSustenance", kSustenance);
const SymbolStyle kEducationStyle = Style("pointsEducation", kEducation);
const SymbolStyle kTransportationStyle = Style("pointsTransportation", kTransportation);
const SymbolStyle kFinancialStyle = Style("pointsFinancial", kFinancial);
const SymbolStyle kHealthcareStyle = Style("pointsHealthcare", kHealthcare);
const SymbolStyle kEntertainmentStyle = Style("pointsEntertainment", kEntertainment);
const SymbolStyle kTourismStyle = Style("pointsTourism", kTourism);
const SymbolStyle kAerialwaysStyle = Style("aerialways", kAerialways);
const SymbolStyle kCliffsStyle = Style("cliffs", kCliffs);

// The size is fixed at 11. A twelfth entry without raising it fails to compile, but removing an
// entry without lowering it compiles and leaves a null pointer at the end, which a loop over the
// array would then meet.
const SymbolStyle* const kAllSymbolStyles[11] = {
    &kStationsStyle,      &kSymbolsStyle,        &kSustenanceStyle, &kEducationStyle,
    &kTransportationStyle, &kFinancialStyle,     &kHealthcareStyle, &kEntertainmentStyle,
    &kTourismStyle,       &kAerialwaysStyle,     &kCliffsStyle};
