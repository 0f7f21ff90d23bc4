// Frozen outputs: the digests (tests/host/output_digest.h) of what every
// export hands back, for the shared meshes and for generated meshes with uv
// seams, tags, hard normals, colour borders, boundaries and split vertices:
// of the faithful object, which Brevane_CreateProgressiveMeshWithOptions
// must give with null options or flags 0 as well, and of the quality mode's
// (BREVANE_QUALITY). A change that is meant to keep results bit for bit must
// keep every row; a change of behaviour on purpose updates the rows it
// explains. The host test writes the same digests for the shared meshes from
// Brevane.dll under wine and from libBrevane.so, and compares the two files.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "support/digest_cases.h"
#include "support/linked_api.h"

extern "C" {
#include "host/output_digest.c"
}

namespace {

struct Expected {
    const char* name;
    uint64_t cleanup, geometry, levels, lift;
    uint32_t fullTriangles, coarsestTriangles;
};

// The values the code computes as it stands. When a change of behaviour is
// meant, the test prints the rows it got, to be written here, and the change
// says which rows moved and why.
const Expected kExpected[] = {
    {"cow.off", 0xdf26e05f4a7728bbull, 0xf2caf4a141dd185cull, 0x534ccaf62c3e07e8ull, 0x34fbc52ba8a86192ull, 5804, 56},
    {"fandisk.off", 0xde1627a73086fcd7ull, 0x1f8e0155b979c1e1ull, 0x3132657d5a95c461ull, 0x187812913f6ac0d1ull, 12946, 4},
    {"holes.off", 0x81db63fa4d2ae580ull, 0xa0deb94330a0fdcdull, 0x642984d99dba9c8bull, 0x714fba0a087c991bull, 8288, 32},
    {"bunny00.off", 0xd9bf174b9b528250ull, 0x2805bda05bfd1308ull, 0xc15f91b201776cc7ull, 0x98c014673e825954ull, 75408, 4},
    {"torus, uv seam and tags", 0x1845b141f231b45aull, 0xffc6ed46f2b2d89bull, 0x9410d4fe456e578full, 0x3592b61e61ea48a1ull, 768, 22},
    {"torus, every attribute", 0x9e9302a048adc18eull, 0x99985d1b64a09d45ull, 0xce67f6e00c67cae7ull, 0x024ce53a651ad9feull, 640, 16},
    {"torus as a soup", 0x1be417298f773252ull, 0x52fdbc40220048a1ull, 0x89ad32830189c13bull, 0x32008a76586fba10ull, 192, 18},
    {"roof, hard normals and colour border", 0x770205b58f52c7a0ull, 0x87221e7bb766ab0full, 0xb721923efbcb7751ull, 0x36365d97600c00daull, 288, 1},
    {"grid, uv slit and tags", 0x4e0c3a8e128ce4dbull, 0x8cbd2cc637334495ull, 0x6c20b638bfb9be2full, 0x0a3b9d920747a659ull, 288, 2},
    {"pinched torus", 0x7911355060c2621aull, 0x6de918aa8f2e9a6aull, 0xf5fa29464ef09b3full, 0xc134f9c9c2644dadull, 552, 20},
    {"pinched torus from a soup", 0xfae3740c8df63bffull, 0x35c7f4e738ecc26aull, 0xbbdce6784ad4501bull, 0x7f30e39c6f163e5dull, 380, 24},
    {"double cone", 0x3c76fe0f54f8be1aull, 0x1e949abaa261fb1dull, 0x914d293c74480487ull, 0x5aa98ada1284e339ull, 264, 7},
    {"bow-tie", 0x874204ca262f8c39ull, 0x0491d3ce2ba96624ull, 0xde7a7daf98657c4cull, 0x23f3b778b646c781ull, 144, 2},
};

// The same meshes in the quality mode.
const Expected kExpectedQuality[] = {
    {"cow.off", 0xdf26e05f4a7728bbull, 0x7fb2d2210b8d016eull, 0x81a20051fab2d216ull, 0xb2c73639052d001cull, 5804, 4},
    {"fandisk.off", 0xde1627a73086fcd7ull, 0x0837fa7abcf80ddcull, 0x149bb8870500c39cull, 0x843b68de2f3fdbbbull, 12946, 4},
    {"holes.off", 0x81db63fa4d2ae580ull, 0x26dca992c1f65830ull, 0x98935bf8a2539551ull, 0xa8c252178eb017c1ull, 8288, 31},
    {"bunny00.off", 0xd9bf174b9b528250ull, 0x4646b2b79cec249bull, 0x7a3ca8b5f3c664feull, 0x7643906311860f0bull, 75408, 4},
    {"torus, uv seam and tags", 0x1845b141f231b45aull, 0x29a4d41d5526b8b2ull, 0xd6bdc3ab5fe0bf23ull, 0x0ebb3a467f5671e3ull, 768, 18},
    {"torus, every attribute", 0x9e9302a048adc18eull, 0xd6a824aaf79c7458ull, 0x1da49b79b7c3dc16ull, 0x725c2bb3b8027ed4ull, 640, 18},
    {"torus as a soup", 0x1be417298f773252ull, 0x91e01be4ae6900f3ull, 0xf38813bdc411b58full, 0x68f31e8270620ef2ull, 192, 18},
    {"roof, hard normals and colour border", 0x770205b58f52c7a0ull, 0xc7270f373f295b92ull, 0xec6d8de263f111b6ull, 0x873f8d0b5211f057ull, 288, 1},
    {"grid, uv slit and tags", 0x4e0c3a8e128ce4dbull, 0xa315745b6fc05ee3ull, 0xecaf990058c1939aull, 0xf26ecc0e5f5acf44ull, 288, 1},
    {"pinched torus", 0x7911355060c2621aull, 0x190259f37b24e305ull, 0x55109a7c6059215full, 0x08169aea97a40a13ull, 552, 4},
    {"pinched torus from a soup", 0xfae3740c8df63bffull, 0xdfbcec5a7777d756ull, 0x3c540f832aea5058ull, 0x775bba4ff9a0673cull, 380, 6},
    {"double cone", 0x3c76fe0f54f8be1aull, 0xba9bbebb6ec58636ull, 0xe5dec9c876d6e429ull, 0xbef22fc52f184aebull, 264, 1},
    {"bow-tie", 0x874204ca262f8c39ull, 0xe91f660481905b54ull, 0x567f9b001e73fa46ull, 0x41fae7a1fee66237ull, 144, 1},
};

std::string Row(const std::string& name, const OutputDigests& d) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "    {\"%s\", 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64
                  "ull, %u, %u},",
                  name.c_str(), d.cleanup, d.geometry, d.levels, d.lift, d.fullTriangles, d.coarsestTriangles);
    return text;
}

// Every case's digests against its row of `expected`, the object made by
// `create` (DigestMeshOutputs, or ...WithOptions with the given options).
void ExpectFrozen(const Expected* expected, size_t rowCount, bool withOptions, const BrevaneOptions* options) {
    const BrevaneApi api = LinkedApi();
    std::string rows;
    for (DigestCase& c : DigestCases()) {
        SCOPED_TRACE(c.name);
        MeshDesc desc = c.mesh.Desc();
        OutputDigests d;
        ASSERT_EQ(withOptions ? DigestMeshOutputsWithOptions(&api, &desc, options, &d)
                              : DigestMeshOutputs(&api, &desc, &d),
                  0);
        const std::string row = Row(c.name, d);
        rows += row + "\n";
        const Expected* e = nullptr;
        for (size_t i = 0; i < rowCount; ++i)
            if (c.name == expected[i].name) e = &expected[i];
        if (!e) {
            ADD_FAILURE() << "no expected digests";
            continue;
        }
        EXPECT_EQ(row, Row(e->name, OutputDigests{e->cleanup, e->geometry, e->levels, e->lift, e->fullTriangles,
                                                  e->coarsestTriangles, d.levelsWritten}));
    }
    if (::testing::Test::HasFailure()) std::printf("Digests computed now:\n%s", rows.c_str());
}

}  // namespace

TEST(OutputDigests, EveryOutputAsFrozen) {
    ExpectFrozen(kExpected, sizeof kExpected / sizeof kExpected[0], false, nullptr);
}

TEST(OutputDigests, OptionsExportWithoutOptionsIsFaithful) {
    ExpectFrozen(kExpected, sizeof kExpected / sizeof kExpected[0], true, nullptr);
}

TEST(OutputDigests, OptionsExportWithNoFlagsIsFaithful) {
    const BrevaneOptions none = {sizeof(BrevaneOptions), 0, 1.0f, nullptr, nullptr, 0, 0.0f};
    ExpectFrozen(kExpected, sizeof kExpected / sizeof kExpected[0], true, &none);
}

TEST(OutputDigests, QualityModeAsFrozen) {
    const BrevaneOptions quality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};
    ExpectFrozen(kExpectedQuality, sizeof kExpectedQuality / sizeof kExpectedQuality[0], true, &quality);
}
