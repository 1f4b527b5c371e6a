/*
 * Opens the properties of a test plot with and without an installed provider. The provider
 * receives the plot's attributes grouped into sections, and reports its result through the
 * completion and its untouched context pointer. Both callbacks write to one global record, which
 * is reset before each opening.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qkgrc.h"
#include "test_types.h"

namespace {

struct Seen {
  int opened = 0;
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> sections;
  // -1 tells a completion that was not called from one that was called with 0.
  int completed = -1;
};
Seen g_seen;

int Provider(CQkCmdObject*, int option, std::vector<QkPropertySection>& sections, QkPropertiesCompletion completion,
             void* context) {
  ++g_seen.opened;
  EXPECT_EQ(option, 1);
  for (auto& s : sections) {
    std::vector<uint16_t> ids;
    for (auto& item : s.items) ids.push_back(item->GetId());
    g_seen.sections.push_back({s.id, ids});
  }
  completion(1, context);
  return 1;
}

void Completed(int result, void* context) { static_cast<Seen*>(context)->completed = result; }

TEST(Properties, WithoutAProviderTheCompletionHearsNought) {
  UtlInit();
  QkRegisterTestTypes();
  UtlRef<CQkCmdObject> plot(CQkTestPlot::Create());
  g_seen = Seen{};
  EXPECT_EQ(QkOpenProperties(plot.get(), 1, Completed, &g_seen), 0);
  EXPECT_EQ(g_seen.completed, 0);

  QkSetPropertiesProvider(Provider);
  g_seen = Seen{};
  EXPECT_EQ(QkOpenProperties(plot.get(), 1, Completed, &g_seen), 1);
  EXPECT_EQ(g_seen.opened, 1);
  EXPECT_EQ(g_seen.completed, 1);
  using Section = std::pair<uint16_t, std::vector<uint16_t>>;
  EXPECT_EQ(g_seen.sections, (std::vector<Section>{{0, {}},
                                                   {1751, {1912, 1913, 1914}},
                                                   {1749, {1915, 1916}},
                                                   {1750, {1917}}}));
  QkSetPropertiesProvider(nullptr);
  // The plot is released before its type is unregistered, so that it does not outlive its
  // definition.
  plot = UtlRef<CQkCmdObject>();
  QkUnregisterTestTypes();
  UtlExit();
}

}  // namespace
