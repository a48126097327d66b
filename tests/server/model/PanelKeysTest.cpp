// The key lists of the panels, read from the database.
#include "PanelKeys.h"
#include "SiteFixture.h"
#include "SiteModel.h"

#include <gtest/gtest.h>

namespace {

// Seeds the site, adds key rows, then loads the model before the key lists, because the lists are
// read for a panel index and the index comes from the loaded tree.
class PanelKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedSite(db);
        // Key 1 belongs to card 1 and sits in slot 3 of panel 10; key 2 has no card and sits in
        // slot 0. The code of key 2 is 4661 with the top bit set, written as a signed 32-bit
        // number.
        db.run({
            QStringLiteral("INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH, RES4) "
                           "VALUES (1, 17, 'Petrova-Vodkina-Sokolova', 'Anna', 'Sergeevna', 0, 0, 0, 0, 0, 60)"),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME, KTYPE, STOPCARD) VALUES (1, 4660, 'Blue tag', 1, 'T')"),
            QStringLiteral("INSERT INTO KEYS (ID, K, NAME) VALUES (2, -2147478987, 'Spare')"),
            QStringLiteral("INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Card')"),
            QStringLiteral("INSERT INTO CKEYS (PKEY, PCARD, PALEVEL, PGLEVEL, PAR1, APB) VALUES (1, 1, 0, 0, 1, 'F')"),
            QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 1, 4660, 3)"),
            QStringLiteral("INSERT INTO PKEYS (PPANEL, PKEY, K, N) VALUES (10, 2, -2147478987, 0)"),
        });
        model.Load(db.db(), 1, false);
        ASSERT_TRUE(keys.LoadPanelKeys(db.db(), 1, nullptr));
    }

    TemplateDatabase db;
    TSiteModel model;
    // Must stay declared after the model: members are constructed in order of declaration, and
    // this one is built from the model's tree.
    TPanelKeys keys{model.Tree};
};

} // namespace

TEST_F(PanelKeysTest, KeysSitInTheSlotsThePanelNumbersThem)
{
    const std::vector<TPanelKey> *list = keys.List(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 4u) << "cut to the highest slot + 1";
    const TPanelKey &key = (*list)[3];
    EXPECT_EQ(key.KeyID, 1);
    EXPECT_EQ(key.PanelID, 10);
    // The list holds the code with its top bit inverted, so 0x1234 becomes 0x80001234. The cast
    // avoids comparing a negative number.
    EXPECT_EQ(uint32_t(key.K), 4660u ^ 0x80000000u);
    EXPECT_TRUE(key.StopCard);
    EXPECT_FALSE(key.APB);
    EXPECT_TRUE(key.Active);
    ASSERT_NE(key.CardKey, nullptr);
    EXPECT_EQ(key.CardKey->LTabN, 17);
    EXPECT_EQ(key.CardKey->LName1, QStringLiteral("Petrova-Vodkina-Sokolova"));
    // Comes from the card's column RES4.
    EXPECT_EQ(key.CardKey->WeightMin, 60);
    EXPECT_EQ((*list)[0].KeyID, 2);
    EXPECT_TRUE((*list)[0].CardID.isNull());
    EXPECT_EQ((*list)[0].CardKey, nullptr);
    EXPECT_EQ((*list)[1].KeyID, 0) << "an empty slot";
}

TEST_F(PanelKeysTest, Lookups)
{
    // A negative key argument names a slot as -slot - 1: -4 is slot 3, -1 is slot 0, and -5 is
    // slot 4, past the four entries.
    ASSERT_NE(keys.GetPanelKey(-1, -4), nullptr);
    EXPECT_EQ(keys.GetPanelKey(-1, -4)->KeyID, 1) << "key reference: slot 3 of panel index 1";
    ASSERT_NE(keys.GetPanelKey(1, -1), nullptr);
    EXPECT_EQ(keys.GetPanelKey(1, -1)->KeyID, 2);
    EXPECT_EQ(keys.GetPanelKey(1, -5), nullptr) << "beyond the list";
    // With a panel index a positive argument is a key ID; with -1 as the panel, as in the next
    // lookup, it is a key code.
    EXPECT_EQ(keys.GetPanelKey(1, 1)->KeyID, 1);
    ASSERT_NE(keys.GetPanelKey(-1, 4661), nullptr) << "by the code as the panel stores it (top bit inverted)";
    EXPECT_EQ(keys.GetPanelKey(-1, 4661)->KeyID, 2);
    EXPECT_EQ(keys.GetPanelKey(1, 0), nullptr);

    EXPECT_EQ(keys.GetPanelCard(1, 1)->LTabN, 17);
    EXPECT_EQ(keys.GetPanelCard(0, 1)->LTabN, 17);
    // Key 2 is in the list but has no card.
    EXPECT_EQ(keys.GetPanelCard(1, 2), nullptr);

    // Puts the tree's references on panel 11, the parent of 13. Device 101 below belongs to panel
    // 10, so a lookup that left its own position behind would show.
    ASSERT_TRUE(model.Tree.FindPanelByID(13));
    const PParentPanel before = model.Tree.CurPanel;
    EXPECT_EQ(keys.GetPanelCard(-101, 1)->LTabN, 17) << "by a device of the panel";
    EXPECT_EQ(keys.GetPanelCard(-999, 1), nullptr);
    EXPECT_EQ(model.Tree.CurPanel, before) << "the caller's references survive";
}

TEST_F(PanelKeysTest, OneKeyIsRefreshedInPlace)
{
    db.run({QStringLiteral("UPDATE KEYS SET STOPCARD = 'F' WHERE ID = 1")});
    // The pointer leads into the loaded list, so refreshing through it changes the entry itself
    // and no second lookup is needed.
    TPanelKey *key = keys.GetPanelKey(1, 1);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(keys.LoadPanelKeys(db.db(), 1, key));
    EXPECT_FALSE(key->StopCard);
    TPanelKey missing;
    missing.KeyID = 77;
    EXPECT_FALSE(keys.LoadPanelKeys(db.db(), 1, &missing));
    EXPECT_FALSE(keys.LoadPanelKeys(db.db(), 7, nullptr)) << "no panel at that index";
}
