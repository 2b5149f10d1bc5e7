#pragma once

#include "FamousPeople.h"
#include "Sources.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillbrook::names_data {

// Small, fully specified generator (xoshiro256**, seeded through SplitMix64),
// so that a seed gives the same numbers with any compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed);
    std::uint64_t Next();
    // Uniform in [0, 1), from the top 53 bits.
    double NextUnit();

private:
    std::uint64_t state_[4];
};

// A person as stored: one row of RNames.
struct Person {
    std::string category;
    std::string gender; // "male" or "female"
    std::string givenName;
    std::string middleInitial;
    std::string surname;
    // The origin group the person was drawn from; empty in a category without
    // groups. Not stored in the database: the checks on the built file find a
    // row's group by building it again.
    std::string origin;
};

struct BuildOptions {
    int rowsPerGender = 1000;
    // Most rows, in thousandths of a category-and-gender's rows, that one given
    // name or one surname may take.
    int capPerMille = 30;
    std::uint64_t seed = 0x5155494C4C42524FULL;
    // Zipf-like weight 1 / (rank + rankOffset) for a group listed without weights.
    double rankOffset = 10.0;
    // How far, as a fraction of its list, a middle name's place may lie from
    // the given name's: the initial comes from a name of the same generation.
    double middleBand = 0.25;
    // Full names of well-known people: a drawn person whose given name and
    // surname together a reader takes for one of them (RecognitionKey) is
    // drawn again.
    RefusedNames refusedFullNames;
};

// What a build refused, for its log.
struct BuildReport {
    // Drawn people refused for a well-known full name, by the label of each
    // list that holds the name: a name of two lists counts for both.
    std::map<std::string, long> refusedByList;
};

// The weight of each entry of one (kind, gender) group, in file order: its own
// weight, or 1 / (rank + rankOffset) by its place in the group when the group
// has none; scaled so that the group's weights add up to its entry count. The
// scaling lets groups of different kinds of weight be merged into one pool in
// proportion to their sizes (a few unisex names beside many gendered ones).
std::vector<double> GroupWeights(const std::vector<const Entry*>& group, double rankOffset);

// Draws rowsPerGender distinct people of each gender for one category. Each
// person first gets an origin group (each group ends with its share of the
// rows; a category without groups is one group), then, from that group's
// entries and those without a group: a given name from the gender's and the
// unisex list, the surname in the gender's form (or from "any"), and the middle
// initial from another given or middle name of the same gender (of men, where
// the file declares fathers' initials) whose place in its list lies near the
// given name's (middle-list names fit every place). A file's own surname cap
// replaces options.capPerMille for its surnames. No person carries a given
// name and surname that options.refusedFullNames holds; each one refused is
// counted in `report`, when given.
// Throws std::runtime_error when the lists cannot give that many distinct
// people within the cap.
std::vector<Person> BuildPeople(const CategorySource& source, const BuildOptions& options,
                                BuildReport* report = nullptr);

} // namespace quillbrook::names_data
