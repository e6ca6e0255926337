// Region names of the place tree, keyed by the region ids of the place list
// file (GeoNames ids of the first-level divisions), German and English. The
// rows stand grouped by country; the group rows 256 and 257 name the
// continent and country groups, and the end row (id 0, "ZZZ") closes the
// table and is what an unknown id shows.
#include "places/places.h"

const RegionTableRow RegionTable[] = {
    // AD Andorra
    {3039162, u"Sant Julià de Loria", u"Sant Julia de Loria"},
    // AE United Arab Emirates
    {292224, u"Dubai", u"Dubai"},
    // DE Germany
    {2953481, u"Baden-Württemberg", u"Baden-Wuerttemberg"},
    {2951839, u"Bayern", u"Bavaria"},
    {2862926, u"Niedersachsen", u"Lower Saxony"},
    // FR France
    {3012874, u"Île-de-France", u"Ile-de-France"},
    // Groups
    {kContinentGroupCode, u"Kontinent", u"Continent"},
    {kCountryGroupCode, u"Land", u"Country"},
    {0, u"ZZZ", u"ZZZ"},
};
const int RegionTableRows = int(sizeof RegionTable / sizeof RegionTable[0]);
