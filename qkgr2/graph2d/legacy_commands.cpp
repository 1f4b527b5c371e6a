// The older command set's attribute-setting commands. Each command is a
// constant parameter list (descriptor A) and map (descriptor B); running one
// is the legacy-command runner's job, and the conversions below turn the
// older value texts into the texts of the attributes they now set.
#include "legacy_commands.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "class_model.h"
#include "qkgsys.h"

namespace {

// Third field of a row that sets its attribute as a whole. Some rows of kAxesMap have 0 or 1
// there, where two parameters feed one attribute: 3013 goes to 1014 with 0 and 3012 to 1014 with
// 1.
constexpr uint16_t kWhole = 0xFFFF;
// Closes each map. Map() counts one row less than the array holds, so an array without this row
// would have its last real entry left out of the count.
constexpr QKPARAMMAP_ENTRY kEnd = {0, 0, 0, nullptr, nullptr, nullptr};

// Targets of the entries that carry their own (type, instance name or path).
#define QK_OWN nullptr, nullptr
#define QK_GRAPH "Graph2D", nullptr
#define QK_X1 "Axis2dX", "Axis2dX1"
#define QK_Y1 "Axis2dY", "Axis2dY1"
#define QK_Y2 "Axis2dY", "Axis2dY2"
#define QK_LABEL_X "Axis2DLabelX", "1"
#define QK_LABEL_Y "Axis2DLabelY", "1"
// Labels on different axes can share the name 1, so this one is reached by a path through its
// axis. The literal holds a single backslash.
#define QK_LABEL_Y2 "Axis2DLabelY", "Axis2dY2\\1"

// ---------------------------------------------------------------- descriptors

const uint16_t kGridIds[] = {1165, 3059, 3066, 3060, 3067, 3061, 3068, 3062, 3069, 3063, 3070, 3064, 3071, 0};
// Each axis gets the same four attributes from parameters of its own: 3059 sets 1247 of Axis2dX1,
// 3061 sets it for Axis2dY1 and 3063 for Axis2dY2. The texts for 1248 and 1268 pass through a
// conversion, the other two go over unchanged.
const QKPARAMMAP_ENTRY kGridMap[] = {
    {3059, 1247, kWhole, QK_X1, nullptr},
    {3066, 1267, kWhole, QK_X1, nullptr},
    {3060, 1248, kWhole, QK_X1, QkGrConvertLegacyB},
    {3067, 1268, kWhole, QK_X1, QkGrConvertLegacyB},
    {3061, 1247, kWhole, QK_Y1, nullptr},
    {3068, 1267, kWhole, QK_Y1, nullptr},
    {3062, 1248, kWhole, QK_Y1, QkGrConvertLegacyB},
    {3069, 1268, kWhole, QK_Y1, QkGrConvertLegacyB},
    {3063, 1247, kWhole, QK_Y2, nullptr},
    {3070, 1267, kWhole, QK_Y2, nullptr},
    {3064, 1248, kWhole, QK_Y2, QkGrConvertLegacyB},
    {3071, 1268, kWhole, QK_Y2, QkGrConvertLegacyB},
    kEnd};

const uint16_t kLabelsIds[] = {1165, 1692, 1181, 1378, 3051, 3108, 3104, 3115, 3103, 3128, 3124, 3135, 3123, 3087, 3083,
                               3089, 3082, 3107, 3127, 3086, 3120, 3140, 3092, 3106, 3126, 3085, 3119, 3139, 3091,
                               3105, 3125, 3084, 3003, 3116, 3112, 3006, 3136, 3132, 3009, 3090, 3088, 3048, 3049, 0};
// On each label two parameters meet at 1220: the number format row (3104, 3124, 3083) stands first
// and the column row (3108, 3128, 3087) after it. A column choice of 0 makes its conversion answer
// 0, which leaves the number format in force. Attribute 1383 works alike: 3116 gives the decimals
// and 3003 puts "Auto" in their place only when its text is "1". Keep the second row of such a
// pair behind the first.
const QKPARAMMAP_ENTRY kLabelsMap[] = {
    {1692, 1156, kWhole, QK_LABEL_X, nullptr},
    {1181, 1162, kWhole, QK_LABEL_X, QkGrConvertLegacyC},
    {1378, 1378, kWhole, QK_LABEL_X, nullptr},
    {3051, 1219, kWhole, QK_LABEL_X, QkLegacyOneOrThreeToYes},
    {3104, 1220, kWhole, QK_LABEL_X, QkLegacyNumberFormat},
    {3108, 1220, kWhole, QK_LABEL_X, QkLegacyColumnOrNone},
    {3115, 1215, kWhole, QK_LABEL_X, nullptr},
    {3103, 1198, kWhole, QK_LABEL_X, nullptr},
    {3107, 1404, kWhole, QK_LABEL_X, nullptr},
    {3120, 1225, kWhole, QK_LABEL_X, nullptr},
    {3106, 1209, kWhole, QK_LABEL_X, nullptr},
    {3119, 1224, kWhole, QK_LABEL_X, nullptr},
    {3105, 1208, kWhole, QK_LABEL_X, nullptr},
    {3116, 1383, kWhole, QK_LABEL_X, nullptr},
    {3003, 1383, kWhole, QK_LABEL_X, QkLegacyOneToAuto},
    {3112, 1307, kWhole, QK_LABEL_X, nullptr},
    {3048, 1210, kWhole, QK_LABEL_X, nullptr},
    {1692, 1156, kWhole, QK_LABEL_Y, nullptr},
    {1181, 1162, kWhole, QK_LABEL_Y, QkGrConvertLegacyC},
    {1378, 1378, kWhole, QK_LABEL_Y, nullptr},
    {3051, 1219, kWhole, QK_LABEL_Y, QkLegacyTwoOrThreeToYes},
    {3124, 1220, kWhole, QK_LABEL_Y, QkLegacyNumberFormat},
    {3128, 1220, kWhole, QK_LABEL_Y, QkLegacyColumnOrNone},
    {3135, 1215, kWhole, QK_LABEL_Y, nullptr},
    {3123, 1198, kWhole, QK_LABEL_Y, nullptr},
    {3127, 1404, kWhole, QK_LABEL_Y, nullptr},
    {3140, 1225, kWhole, QK_LABEL_Y, nullptr},
    {3126, 1209, kWhole, QK_LABEL_Y, nullptr},
    {3139, 1224, kWhole, QK_LABEL_Y, nullptr},
    {3125, 1208, kWhole, QK_LABEL_Y, nullptr},
    {3136, 1383, kWhole, QK_LABEL_Y, nullptr},
    {3006, 1383, kWhole, QK_LABEL_Y, QkLegacyOneToAuto},
    {3132, 1307, kWhole, QK_LABEL_Y, nullptr},
    {3049, 1210, kWhole, QK_LABEL_Y, nullptr},
    {1692, 1270, kWhole, QK_Y2, QkLegacyRightUpper},
    {1692, 1156, kWhole, QK_LABEL_Y2, nullptr},
    {1181, 1162, kWhole, QK_LABEL_Y2, QkGrConvertLegacyC},
    {1378, 1378, kWhole, QK_LABEL_Y2, nullptr},
    {3051, 1219, kWhole, QK_LABEL_Y2, QkLegacyTwoOrThreeToYes},
    {3083, 1220, kWhole, QK_LABEL_Y2, QkLegacyNumberFormat},
    {3087, 1220, kWhole, QK_LABEL_Y2, QkLegacyColumnOrNone},
    {3089, 1215, kWhole, QK_LABEL_Y2, nullptr},
    {3082, 1198, kWhole, QK_LABEL_Y2, nullptr},
    {3086, 1404, kWhole, QK_LABEL_Y2, nullptr},
    {3092, 1225, kWhole, QK_LABEL_Y2, nullptr},
    {3085, 1209, kWhole, QK_LABEL_Y2, nullptr},
    {3091, 1224, kWhole, QK_LABEL_Y2, nullptr},
    {3084, 1208, kWhole, QK_LABEL_Y2, nullptr},
    {3090, 1383, kWhole, QK_LABEL_Y2, nullptr},
    {3009, 1383, kWhole, QK_LABEL_Y2, QkLegacyOneToAuto},
    {3088, 1307, kWhole, QK_LABEL_Y2, nullptr},
    {3049, 1210, kWhole, QK_LABEL_Y2, nullptr},
    kEnd};

const uint16_t kAxesIds[] = {1165, 3012, 3013, 3134, 3114, 3102, 3122, 3011, 1084, 3033, 3034, 3035, 3031, 1371, 1682, 0};
// One parameter can drive several objects. "No ticks" in 3031 becomes "Solid" for the graph's 1048
// and "None" for 1110 on all three axes; "With ticks" becomes "None" for the graph and stays as it
// is for the axes; another text gives "None" to both. The parameters 3033, 3034 and 3035 have the
// opposite sense of attribute 1183, so their 0 turns into "Yes".
const QKPARAMMAP_ENTRY kAxesMap[] = {
    {3013, 1014, 0, QK_GRAPH, QkLegacySkipAuto},
    {3012, 1014, 1, QK_GRAPH, QkLegacySkipAuto},
    {3114, 1341, 0, QK_GRAPH, QkLegacySkipAuto},
    {3134, 1341, 1, QK_GRAPH, QkLegacySkipAuto},
    {3031, 1048, kWhole, QK_GRAPH, QkLegacyNoTicksToSolid},
    {3102, 1028, kWhole, QK_X1, nullptr},
    {3011, 1017, kWhole, QK_X1, nullptr},
    {1084, 1084, kWhole, QK_X1, nullptr},
    {3033, 1183, kWhole, QK_X1, QkLegacyZeroToYes},
    {3031, 1110, kWhole, QK_X1, QkLegacyWithTicksOrNone},
    {1682, 1019, kWhole, QK_X1, QkGrConvertLegacyB},
    {3122, 1028, kWhole, QK_Y1, nullptr},
    {3011, 1017, kWhole, QK_Y1, nullptr},
    {1084, 1084, kWhole, QK_Y1, nullptr},
    {3034, 1183, kWhole, QK_Y1, QkLegacyZeroToYes},
    {3031, 1110, kWhole, QK_Y1, QkLegacyWithTicksOrNone},
    {1682, 1019, kWhole, QK_Y1, QkGrConvertLegacyB},
    {3122, 1028, kWhole, QK_Y2, nullptr},
    {3011, 1017, kWhole, QK_Y2, nullptr},
    {1084, 1084, kWhole, QK_Y2, nullptr},
    {3035, 1183, kWhole, QK_Y2, QkLegacyZeroToYes},
    {3035, 1270, kWhole, QK_Y2, QkLegacyRightUpper},
    {3031, 1110, kWhole, QK_Y2, QkLegacyWithTicksOrNone},
    {1682, 1019, kWhole, QK_Y2, QkGrConvertLegacyB},
    kEnd};

const uint16_t kTicksIds[] = {1165, 1244, 1264, 1700, 1704, 0};
// The same four parameters are repeated for each of the three axes, so one command changes them
// together. The rows name their axes themselves, unlike those of kAxisTicksMap below.
const QKPARAMMAP_ENTRY kTicksMap[] = {
    {1244, 1244, kWhole, QK_X1, nullptr}, {1264, 1264, kWhole, QK_X1, nullptr},
    {1700, 1245, kWhole, QK_X1, QkGrConvertLegacyB}, {1704, 1265, kWhole, QK_X1, QkGrConvertLegacyB},
    {1244, 1244, kWhole, QK_Y1, nullptr}, {1264, 1264, kWhole, QK_Y1, nullptr},
    {1700, 1245, kWhole, QK_Y1, QkGrConvertLegacyB}, {1704, 1265, kWhole, QK_Y1, QkGrConvertLegacyB},
    {1244, 1244, kWhole, QK_Y2, nullptr}, {1264, 1264, kWhole, QK_Y2, nullptr},
    {1700, 1245, kWhole, QK_Y2, QkGrConvertLegacyB}, {1704, 1265, kWhole, QK_Y2, QkGrConvertLegacyB},
    kEnd};

// One axis's ticks: the three axis commands share the list and the map.
const uint16_t kAxisTicksIds[] = {1165, 3016, 3017, 3014, 3015, 3039, 3040, 3055,
                                  3056, 1242, 3058, 1240, 1241, 1260, 1424, 0};
// Most attributes here have two sources, a value and a mode. With 3017 at "5" and 3016 at
// "Number", the first row sets 1024 to 5 and the second is dropped by QkLegacySkipNumber; a mode
// of another word passes through and takes the attribute instead. Attribute 1243 has three
// sources: 1240 and 1241 are dropped when they are "0", and 3058 when it is "Number".
const QKPARAMMAP_ENTRY kAxisTicksMap[] = {
    {3017, 1024, kWhole, QK_OWN, nullptr},
    {3016, 1024, kWhole, QK_OWN, QkLegacySkipNumber},
    {3015, 1020, kWhole, QK_OWN, nullptr},
    {3014, 1020, kWhole, QK_OWN, QkLegacySkipNumber},
    {3040, 1149, kWhole, QK_OWN, nullptr},
    {3039, 1149, kWhole, QK_OWN, QkLegacySkipNumber},
    {3056, 1226, kWhole, QK_OWN, nullptr},
    {3055, 1226, kWhole, QK_OWN, QkLegacySkipNumber},
    {1242, 1242, kWhole, QK_OWN, nullptr},
    {1240, 1243, kWhole, QK_OWN, QkLegacySkipZero},
    {1241, 1243, kWhole, QK_OWN, QkLegacySkipZero},
    {3058, 1243, kWhole, QK_OWN, QkLegacySkipNumber},
    {1260, 1263, kWhole, QK_OWN, nullptr},
    {1424, 1424, kWhole, QK_OWN, nullptr},
    kEnd};

// The maps whose entries go to the command's target unchanged but for a
// conversion here and there.
#define QK_SAME(id) {id, id, kWhole, QK_OWN, nullptr}
// Renames the parameter and hands its text on unchanged.
#define QK_TO(legacy, attribute) {legacy, attribute, kWhole, QK_OWN, nullptr}
// The conversion may rewrite the text, or answer 0 to drop the row.
#define QK_VIA(legacy, attribute, conversion) {legacy, attribute, kWhole, QK_OWN, conversion}
// Runs of entries that several maps share.
#define QK_FIT_LIMITS                                                                               \
  QK_VIA(1283, 1283, QkLegacyAutoOrData), QK_VIA(1349, 1349, QkLegacyAutoOrData),                  \
      QK_VIA(1348, 1348, QkLegacyAutoOrData), QK_VIA(1347, 1347, QkLegacyAutoOrData)
// An area or contour item's colour and pattern index, then its fill mode.
#define QK_ITEM_FILLS                                                                                        \
  QK_VIA(3095, 1325, QkLegacyColorIndex), QK_VIA(3095, 1142, QkLegacyColorIndex),                           \
      QK_VIA(3095, 1144, QkLegacyFillPattern), QK_VIA(3038, 1325, QkLegacySolidOrTransparent),              \
      QK_VIA(3038, 1142, QkLegacySolidOrTransparent), QK_VIA(3038, 1144, QkLegacyFillOrEmpty)
// Four rows shared by the error bar, line and scatter maps; only 1714 changes its id, to 1402.
#define QK_SYMBOL_LINES QK_SAME(1397), QK_TO(1714, 1402), QK_SAME(1399), QK_SAME(1398)

const uint16_t kAreaInfoIds[] = {1165, 1340, 1135, 1272, 0};
// Parameter 1340 is listed but has no row, here and in the other plot maps: PlotMap and ItemMap
// name it as the parameter that picks the plot.
const QKPARAMMAP_ENTRY kAreaInfoMap[] = {QK_SAME(1135), QK_SAME(1272), kEnd};

const uint16_t kAreaIds[] = {1165, 1340, 1083, 0};
const QKPARAMMAP_ENTRY kAreaMap[] = {QK_SAME(1083), kEnd};

const uint16_t kBarIds[] = {1165, 1340, 1037, 1032, 1034, 1031, 1699, 1083, 0};
// Only the grouping text needs a conversion, since its wording changed. Parameter 1699 is listed
// without a row.
const QKPARAMMAP_ENTRY kBarMap[] = {QK_SAME(1037), QK_VIA(1032, 1032, QkLegacyGroupedBars), QK_SAME(1034),
                                    QK_SAME(1031), QK_SAME(1083), kEnd};

const uint16_t kBoxInfoIds[] = {1165, 1340, 1478, 1477, 1396, 1055, 1356, 0};
const QKPARAMMAP_ENTRY kBoxInfoMap[] = {QK_SAME(1478), QK_SAME(1477), QK_SAME(1396),
                                        QK_SAME(1055), QK_SAME(1356), kEnd};

const uint16_t kBoxIds[] = {1165, 1340, 1710, 1274, 1058, 1716, 1703, 1397, 1399, 1708, 1691, 1699, 1083, 0};
// Mostly a change of ids with the texts kept; just 1699 is converted on its way to 1237.
const QKPARAMMAP_ENTRY kBoxMap[] = {QK_TO(1710, 1233), QK_SAME(1274), QK_SAME(1058), QK_TO(1716, 1236),
                                    QK_TO(1703, 1257), QK_SAME(1397), QK_SAME(1399), QK_TO(1708, 1303),
                                    QK_TO(1691, 1402), QK_VIA(1699, 1237, QkGrConvertLegacyB), QK_SAME(1083),
                                    kEnd};

const uint16_t kByAreaIds[] = {1165, 1340, 1005, 3038, 3095, 1106, 1044, 3021, 3022, 0};
// Parameter 1005 both picks the area, through ItemMap, and is written to 3072. In the shared fill
// rows 3095 gives colour and pattern first, and 3038 then decides which survives: "Solid" keeps
// the colours and turns the pattern to "Empty", while "Fill" keeps the pattern and turns the
// colours to "Transparent". Likewise 1106 keeps the 1044 set just before it when it is "Yes", and
// otherwise makes it "Transparent".
const QKPARAMMAP_ENTRY kByAreaMap[] = {QK_TO(1005, 3072),
                                       QK_ITEM_FILLS,
                                       QK_SAME(1044),
                                       QK_VIA(1106, 1044, QkLegacyYesOrTransparent),
                                       QK_TO(3021, 1047),
                                       QK_TO(3022, 1050),
                                       kEnd};

const uint16_t kByBarIds[] = {1165, 1340, 1033, 3057, 3019, 3020, 0};
// Parameter 3057 colours three attributes, and 3019 comes after it to correct two. With 3019 at
// "8", attribute 1142 becomes "Transparent" and 1144 "Empty", while 1325 and 1044 keep the text of
// 3057.
const QKPARAMMAP_ENTRY kByBarMap[] = {QK_TO(1033, 3072), QK_TO(3057, 1325), QK_TO(3057, 1044), QK_TO(3057, 1142),
                                      QK_VIA(3019, 1142, QkLegacySolidOrTransparent),
                                      QK_VIA(3019, 1144, QkLegacyEmptyPatterns), kEnd};

const uint16_t kByBoundIds[] = {1165, 1340, 1079, 1071, 1698, 1699, 0};
// Attribute 3072 takes the same parameter, 1079, that picks the confidence bound in kCommands.
const QKPARAMMAP_ENTRY kByBoundMap[] = {QK_TO(1079, 3072), QK_TO(1071, 1064), QK_TO(1698, 1065),
                                        QK_VIA(1699, 1066, QkGrConvertLegacyB), kEnd};

const uint16_t kByContourIds[] = {1165, 1340, 1082, 1071, 1698, 1699, 3038, 3095, 0};
// The shared fill rows come last because they address 1142 and 1325 again, which 1071 has just
// set. Attribute 1044 is not among them and keeps the text of 1071.
const QKPARAMMAP_ENTRY kByContourMap[] = {QK_TO(1082, 3072),
                                          QK_TO(1071, 1142),
                                          QK_TO(1071, 1325),
                                          QK_TO(1071, 1044),
                                          QK_TO(1698, 1047),
                                          QK_VIA(1699, 1050, QkGrConvertLegacyB),
                                          QK_ITEM_FILLS,
                                          kEnd};

const uint16_t kUserFitIds[] = {1165, 1340, 1271, 1311, 1283, 1349, 1348, 1347, 1470, 1290,
                                1312, 1323, 1277, 1254, 1304, 1305, 1306, 1080, 1709, 0};
// Parameter 1709 is used twice: its text goes to 1366, and whether there is any text decides "Yes"
// or "No" for 1365. The four limits share their conversion rows with kFitInfoMap.
const QKPARAMMAP_ENTRY kUserFitMap[] = {QK_SAME(1271),
                                        QK_SAME(1311),
                                        QK_FIT_LIMITS,
                                        QK_SAME(1470),
                                        QK_SAME(1290),
                                        QK_SAME(1312),
                                        QK_SAME(1323),
                                        QK_SAME(1277),
                                        QK_SAME(1254),
                                        QK_SAME(1304),
                                        QK_SAME(1305),
                                        QK_SAME(1306),
                                        QK_TO(1709, 1366),
                                        QK_VIA(1709, 1365, QkLegacyNonEmptyToYes),
                                        kEnd};

const uint16_t kCommentIds[] = {1165, 1340, 1405, 3096, 1406, 1404, 1108, 3023, 1466,
                                1191, 3024, 1715, 1472, 1382, 1070, 1357, 0};
// Parameter 1108 is a switch that becomes a line style, "Solid" or "None", and 1357 is one that
// becomes a colour, "Bright White" or "Transparent". The listed ids 3096, 1715, 1472, 1382 and
// 1070 have no rows.
const QKPARAMMAP_ENTRY kCommentMap[] = {QK_TO(1405, 1156),
                                        QK_VIA(1406, 1162, QkGrConvertLegacyC),
                                        QK_SAME(1404),
                                        QK_TO(3023, 1044),
                                        QK_VIA(1108, 1047, QkLegacyYesOrOneToSolid),
                                        QK_SAME(1466),
                                        QK_SAME(1191),
                                        QK_VIA(3024, 1050, QkGrConvertLegacyB),
                                        QK_VIA(1357, 1142, QkLegacyYesToBrightWhite),
                                        kEnd};

const uint16_t kCommentInfoIds[] = {1165, 1340, 1458, 1225, 3163, 3162, 3161, 3164, 3050, 0};
// Apart from 1458, which is converted for 1013, the texts go over as they are; five of the seven
// change their id.
const QKPARAMMAP_ENTRY kCommentInfoMap[] = {QK_VIA(1458, 1013, QkGrConvertLegacyA),
                                            QK_SAME(1225),
                                            QK_TO(3163, 1209),
                                            QK_TO(3162, 1224),
                                            QK_TO(3161, 1208),
                                            QK_TO(3164, 1203),
                                            QK_TO(3050, 1215),
                                            kEnd};

const uint16_t kContourIds[] = {1165, 1340, 1207, 1203, 1215, 3054, 1693, 1112, 1143, 0};
// Parameter 1207 has two rows: being given at all sets 1875 to "Yes", whatever its text, and the
// text itself goes to 1207.
const QKPARAMMAP_ENTRY kContourMap[] = {QK_VIA(1207, 1875, QkLegacyAlwaysYes),
                                        QK_SAME(1207),
                                        QK_SAME(1203),
                                        QK_SAME(1215),
                                        QK_VIA(1693, 1162, QkGrConvertLegacyC),
                                        QK_SAME(1112),
                                        QK_SAME(1143),
                                        kEnd};

const uint16_t kFitInfoIds[] = {1165, 1340, 1291, 1344, 1080, 1283, 1349, 1348, 1347, 1366, 0};
// Here 1366 keeps its id and also sets the switch 1365, as 1709 does in kUserFitMap.
const QKPARAMMAP_ENTRY kFitInfoMap[] = {QK_SAME(1291),
                                        QK_SAME(1344),
                                        QK_FIT_LIMITS,
                                        QK_SAME(1366),
                                        QK_VIA(1366, 1365, QkLegacyNonEmptyToYes),
                                        kEnd};

const uint16_t kErrorBarIds[] = {1165, 1340, 1397, 1714, 1399, 1398, 1233, 1698, 1699, 1125, 1037, 1083, 3032, 0};
// Attribute 1236 has two sources, and their order counts: 1698 sets the text, and 3032 replaces it
// with "None" unless it is "Yes".
const QKPARAMMAP_ENTRY kErrorBarMap[] = {QK_SYMBOL_LINES,
                                         QK_SAME(1233),
                                         QK_TO(1698, 1236),
                                         QK_VIA(1699, 1237, QkGrConvertLegacyB),
                                         QK_SAME(1125),
                                         QK_TO(1037, 1130),
                                         QK_SAME(1083),
                                         QK_VIA(3032, 1236, QkLegacyYesOrNone),
                                         kEnd};

const uint16_t kErrorBarInfoIds[] = {1165, 1340, 1008, 3160, 1009, 3153, 1366, 0};
// The step in 3160 is raised to 0.01 when it is smaller. Parameter 1366 also fills 1365, with
// "Yes" when it has a text.
const QKPARAMMAP_ENTRY kErrorBarInfoMap[] = {QK_SAME(1008),
                                             QK_VIA(3160, 1081, QkLegacyMinimumStep),
                                             QK_SAME(1009),
                                             QK_TO(3153, 1126),
                                             QK_SAME(1366),
                                             QK_VIA(1366, 1365, QkLegacyNonEmptyToYes),
                                             kEnd};

const uint16_t kGriddedIds[] = {1165, 1340, 1284, 1285, 1259, 1255, 1276, 1232, 1464, 0};
// Each of 1284 and 1285 has two rows. For 1284 at "@Auto", attribute 1288 gets the fixed grid text
// and 1286 gets "Auto"; at "20", 1288 gets the same fixed text and 1286 gets "20".
const QKPARAMMAP_ENTRY kGriddedMap[] = {QK_VIA(1284, 1288, QkLegacyDataGrid),
                                        QK_VIA(1285, 1289, QkLegacyDataGrid),
                                        QK_VIA(1284, 1286, QkLegacyAutoToAuto),
                                        QK_VIA(1285, 1287, QkLegacyAutoToAuto),
                                        QK_SAME(1259),
                                        QK_SAME(1255),
                                        QK_SAME(1276),
                                        QK_SAME(1232),
                                        kEnd};

const uint16_t kHistogramInfoIds[] = {1165, 1340, 1238, 1459, 1196, 1275, 1190, 1189, 0};
const QKPARAMMAP_ENTRY kHistogramInfoMap[] = {QK_SAME(1238), QK_SAME(1459), QK_SAME(1196),
                                              QK_SAME(1275), QK_SAME(1190), QK_SAME(1189), kEnd};

const uint16_t kHistogramIds[] = {1165, 1340, 3018, 3019, 3020, 1699, 1083, 0};
// Parameter 3018 colours 1044 and 1142, and the next row makes 1142 "Transparent" again unless
// 3019 is "Solid". The index in 3020 is turned into text without a range test, unlike the indices
// in the shared fill rows.
const QKPARAMMAP_ENTRY kHistogramMap[] = {QK_TO(3018, 1044),
                                          QK_TO(3018, 1142),
                                          QK_VIA(3019, 1142, QkLegacySolidOrTransparent),
                                          QK_VIA(3019, 1144, QkLegacyEmptyPatterns),
                                          QK_VIA(3020, 1325, QkLegacyIndexToText),
                                          QK_TO(1699, 1050),
                                          QK_SAME(1083),
                                          kEnd};

const uint16_t kIrregularIds[] = {1165, 1340, 1491, 1490, 1284, 1513, 1512, 1285, 3029,
                                  3028, 1276, 1232, 1485, 1506, 1471, 1464, 0};
// Parameters 1284 and 1285 only switch 1288 and 1289 to the fixed grid text here; their own texts
// are not passed on, as kGriddedMap does.
const QKPARAMMAP_ENTRY kIrregularMap[] = {QK_TO(1491, 1484),
                                          QK_TO(1490, 1483),
                                          QK_VIA(1284, 1288, QkLegacyDataGrid),
                                          QK_TO(1513, 1505),
                                          QK_TO(1512, 1504),
                                          QK_VIA(1285, 1289, QkLegacyDataGrid),
                                          QK_TO(3029, 1259),
                                          QK_TO(3028, 1255),
                                          QK_SAME(1276),
                                          QK_SAME(1232),
                                          QK_SAME(1471),
                                          kEnd};

const uint16_t kLineInfoIds[] = {1165, 1340, 3025, 0};
const QKPARAMMAP_ENTRY kLineInfoMap[] = {QK_TO(3025, 1060), kEnd};

const uint16_t kLineIds[] = {1165, 1340, 1397, 1714, 1399, 1398, 1233, 1698, 1699, 1083, 0};
const QKPARAMMAP_ENTRY kLineMap[] = {QK_SYMBOL_LINES, QK_SAME(1233), QK_TO(1698, 1236),
                                     QK_VIA(1699, 1237, QkGrConvertLegacyB), QK_SAME(1083), kEnd};

const uint16_t kLowessIds[] = {1165, 1340, 1278, 1280, 1329, 0};
const QKPARAMMAP_ENTRY kLowessMap[] = {QK_SAME(1278), QK_SAME(1280), QK_SAME(1329), kEnd};

const uint16_t kScatterIds[] = {1165, 1340, 1397, 1714, 1399, 1398, 1699, 1083, 0};
const QKPARAMMAP_ENTRY kScatterMap[] = {QK_SYMBOL_LINES,
                                        QK_VIA(1699, 1237, QkGrConvertLegacyB), QK_SAME(1083), kEnd};

const uint16_t kSplineIds[] = {1165, 1340, 1280, 1194, 1148, 0};
const QKPARAMMAP_ENTRY kSplineMap[] = {QK_SAME(1280), QK_SAME(1194), QK_SAME(1148), kEnd};

const uint16_t kVectorInfoIds[] = {1165, 1340, 1499, 1003, 1239, 0};
const QKPARAMMAP_ENTRY kVectorInfoMap[] = {QK_SAME(1499), QK_SAME(1003), QK_SAME(1239), kEnd};

const uint16_t kVectorIds[] = {1165, 1340, 1233, 1698, 1699, 1176, 1858, 1178, 1177, 1180, 1083, 0};
// Parameter 1858 is read as an integer and written again in the form attribute 1179 uses, so the
// two ids may differ in how they spell the value.
const QKPARAMMAP_ENTRY kVectorMap[] = {QK_SAME(1233), QK_TO(1698, 1236), QK_SAME(1699),
                                       QK_SAME(1176), QK_VIA(1858, 1179, QkLegacyReformat),
                                       QK_SAME(1178), QK_SAME(1177), QK_SAME(1180), QK_SAME(1083), kEnd};

const uint16_t kRefLineIds[] = {1165, 1360, 3057, 1299, 1345, 1227, 1458, 1698, 1699, 1183, 1309, 0};
// Not a plot map: the line is picked by 1360 in kCommands, and 1340 does not occur in the list.
const QKPARAMMAP_ENTRY kRefLineMap[] = {QK_TO(3057, 1233),
                                        QK_SAME(1299),
                                        QK_TO(1345, 1876),
                                        QK_SAME(1227),
                                        QK_VIA(1458, 1013, QkGrConvertLegacyA),
                                        QK_TO(1698, 1236),
                                        QK_VIA(1699, 1237, QkGrConvertLegacyB),
                                        QK_SAME(1183),
                                        kEnd};

#undef QK_SAME
#undef QK_TO
#undef QK_VIA
#undef QK_FIT_LIMITS
#undef QK_ITEM_FILLS
#undef QK_SYMBOL_LINES

// Takes the length from the array itself, so the count cannot drift from the list. The closing 0
// is included: the five elements of kAreaInfoIds give 5.
template <size_t N>
constexpr QKPARAMLIST List(const uint16_t (&ids)[N]) {
  return {static_cast<uint16_t>(N), ids};
}

// The ending entry is not counted.
template <size_t N>
constexpr QKPARAMMAP Map(const QKPARAMMAP_ENTRY (&entries)[N], uint16_t targetParameter = 0,
                         const char* targetType = nullptr, const char* targetName = nullptr,
                         uint16_t parentParameter = 0, const char* parentRole = nullptr) {
  // With the closing row left out, the three rows of kAreaInfoMap give a count of 2. The defaults
  // leave the target empty, as suits maps whose rows name their own objects.
  return {targetParameter, 0,           entries, static_cast<uint16_t>(N - 1), targetType, targetName,
          {nullptr, nullptr}, parentParameter, parentRole};
}

// For maps that set attributes of a whole plot: 1340 says which one, and the type text narrows it
// to one class of plot.
template <size_t N>
constexpr QKPARAMMAP PlotMap(const QKPARAMMAP_ENTRY (&entries)[N], const char* plotType) {
  return Map(entries, 1340, plotType, "Plot");
}

// For maps that set one item inside a plot. Two parameters are needed, the item's own and 1340 for
// the plot that holds it: SetByBarPlotAtt finds its bar by 1033 and the plot by 1340.
template <size_t N>
constexpr QKPARAMMAP ItemMap(const QKPARAMMAP_ENTRY (&entries)[N], uint16_t itemParameter, const char* itemType) {
  return Map(entries, itemParameter, itemType, nullptr, 1340, "Plot");
}

// A command's position here is its identity: RunCommand, kHandlers and g_blocks all use the same
// index. The three axis tick commands share one list and one map and differ only in the axis they
// name. The type definitions keep pointers into this table, so it has static storage.
const QkLegacyCommand kCommands[] = {
    {"Set2DAxesGridSpecs", List(kGridIds), Map(kGridMap)},
    {"Set2DAxesLabelsSpecs", List(kLabelsIds), Map(kLabelsMap)},
    {"Set2DAxesSpecs", List(kAxesIds), Map(kAxesMap)},
    {"Set2DAxesTicksSpecs", List(kTicksIds), Map(kTicksMap)},
    {"Set2DXAxisTicksSpecs", List(kAxisTicksIds), Map(kAxisTicksMap, 0, "Axis2dX", "Axis2dX1")},
    {"Set2DYAxisTicksSpecs", List(kAxisTicksIds), Map(kAxisTicksMap, 0, "Axis2dY", "Axis2dY1")},
    {"Set2DRtYAxisTicksSpecs", List(kAxisTicksIds), Map(kAxisTicksMap, 0, "Axis2dY", "Axis2dY2")},
    {"SetAreaOtherInfo", List(kAreaInfoIds), PlotMap(kAreaInfoMap, "AreaPlot")},
    {"SetAreaPlotAtt", List(kAreaIds), PlotMap(kAreaMap, "AreaPlot")},
    {"SetBarPlotAtt", List(kBarIds), PlotMap(kBarMap, "BarPlot")},
    {"SetBoxOtherInfo", List(kBoxInfoIds), PlotMap(kBoxInfoMap, "BoxPlot")},
    {"SetBoxPlotPlotAtt", List(kBoxIds), PlotMap(kBoxMap, "BoxPlot")},
    {"SetByAreaPlotAtt", List(kByAreaIds), ItemMap(kByAreaMap, 1005, "Area")},
    {"SetByBarPlotAtt", List(kByBarIds), ItemMap(kByBarMap, 1033, "Bar")},
    {"SetByConfBoundsPlotAtt", List(kByBoundIds), ItemMap(kByBoundMap, 1079, "ConfidenceBound")},
    {"SetByContourPlotAtt", List(kByContourIds), ItemMap(kByContourMap, 1082, "Contour")},
    // The older set spelled the class with a capital L; the runner ignores case.
    {"SetCFUserOtherInfo", List(kUserFitIds), PlotMap(kUserFitMap, "NonLinearCFPlot")},
    {"SetCommentPlotAtt", List(kCommentIds), PlotMap(kCommentMap, "CommentPlot")},
    {"SetCommentPlotOtherInfo", List(kCommentInfoIds), PlotMap(kCommentInfoMap, "CommentPlot")},
    {"SetContourPlotAtt", List(kContourIds), PlotMap(kContourMap, "ContourPlot")},
    {"SetCurveFitOtherInfo", List(kFitInfoIds), PlotMap(kFitInfoMap, "LinearCFPlot")},
    {"SetErrorBarPlotAtt", List(kErrorBarIds), PlotMap(kErrorBarMap, "ErrorBarPlot")},
    {"SetErrorBarPlotOtherInfo", List(kErrorBarInfoIds), PlotMap(kErrorBarInfoMap, "ErrorBarPlot")},
    {"SetGriddedContourOtherInfo", List(kGriddedIds), PlotMap(kGriddedMap, "ContourPlot")},
    {"SetHistogramOtherInfo", List(kHistogramInfoIds), PlotMap(kHistogramInfoMap, "Histogram")},
    {"SetHistogramPlotAtt", List(kHistogramIds), PlotMap(kHistogramMap, "Histogram")},
    {"SetIrrContourOtherInfo", List(kIrregularIds), PlotMap(kIrregularMap, "ContourPlot")},
    {"SetLineOtherInfo", List(kLineInfoIds), PlotMap(kLineInfoMap, "LinePlot")},
    {"SetLinePlotAtt", List(kLineIds), PlotMap(kLineMap, "LinePlot")},
    {"SetLowessOtherInfo", List(kLowessIds), PlotMap(kLowessMap, "LinePlot")},
    {"SetScatterPlotAtt", List(kScatterIds), PlotMap(kScatterMap, "LinePlot")},
    {"SetSplineOtherInfo", List(kSplineIds), PlotMap(kSplineMap, "LinePlot")},
    {"SetVectorOtherInfo", List(kVectorInfoIds), PlotMap(kVectorInfoMap, "VectorPlot")},
    {"SetVectorPlotAtt", List(kVectorIds), PlotMap(kVectorMap, "VectorPlot")},
    {"SetRefLineItemSpecs", List(kRefLineIds), Map(kRefLineMap, 1360, "ReferenceLine")},
};
constexpr int kCommandCount = static_cast<int>(std::size(kCommands));
// Stops the build when a row is added or dropped without the number here being changed as well.
static_assert(kCommandCount == 35);

// ---------------------------------------------------------------- registration

// Each command's handler does nothing but run the command's descriptors.
template <int N>
int RunCommand(CQkCmdObject* target) {
  // A page handler receives only the target, so the command's index is fixed as a template
  // argument, and each command gets a function of its own.
  const QkLegacyCommand& c = kCommands[N];
  return QkRunLegacyCommand(target, &c.parameters, &c.map, c.name);
}

// Expands 0 to kCommandCount - 1 into one RunCommand address each, in table order, so that entry i
// of kHandlers runs entry i of kCommands.
template <int... N>
constexpr std::array<QkPageHandler, sizeof...(N)> Handlers(std::integer_sequence<int, N...>) {
  return {&RunCommand<N>...};
}
constexpr auto kHandlers = Handlers(std::make_integer_sequence<int, kCommandCount>{});

// The commands' definitions, made at load: plain data until then.
struct Block {
  // Raw pointers, created in QkInitLegacyGraphCommands and deleted in QkExitLegacyGraphCommands.
  // Holding no more than these, the array needs no constructor at load and starts out null.
  CQkTypeDefinition* type;
  CQkPropertyPageDef* page;
};
Block g_blocks[kCommandCount];

// ---------------------------------------------------------------- conversions

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Value words of the older set, letter case ignored as the command texts do.
bool Is(const std::string& text, std::string_view word) {
  // Comparing the lengths first keeps the loop within both texts and makes the match one of whole
  // words: "Yes" does not match "Yes ".
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Folded(text[i]) != Folded(word[i])) return false;
  return true;
}

bool Integer(uint16_t legacyId, const std::string* text, int16_t* value) {
  // False for a null text as well as for one that cannot be read as the legacy parameter's
  // integer; the value is then not to be used.
  return text && QkGrReadLegacyInteger(legacyId, *text, value);
}

// The 1 tells the runner to set the attribute from the new text; a conversion that answers 0
// leaves the attribute alone. Returning it from here lets a conversion end in a single call.
int16_t Becomes(std::string* text, const char* replacement) {
  *text = replacement;
  return 1;
}

// "Yes" for either of two integers, "No" for any other.
int16_t YesFor(uint16_t legacyId, std::string* text, int16_t a, int16_t b) {
  int16_t v = 0;
  // An unreadable text drops the row instead of counting as "No".
  if (!Integer(legacyId, text, &v)) return 0;
  return Becomes(text, v == a || v == b ? "Yes" : "No");
}

// The integer as the target attribute's own value record writes it.
int16_t WrittenByTarget(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  // Reads the number by the rules of the older parameter and writes it by those of the new
  // attribute, so the text that goes on is one the attribute itself would produce.
  int16_t v = 0;
  if (!Integer(legacyId, text, &v)) return 0;
  *text = QkGrWriteTargetText(attributeId, v);
  return 1;
}

}  // namespace

int QkLegacyCommandCount() { return kCommandCount; }
// The index must lie between 0 and QkLegacyCommandCount() - 1; it is not checked here.
const QkLegacyCommand& QkGetLegacyCommand(int index) { return kCommands[index]; }

void QkInitLegacyGraphCommands() {
  for (int i = 0; i < kCommandCount; ++i) {
    // Meant to run once per load: there is no use count as in QkGraph2DRegister, and a second run
    // would overwrite the pointers held here.
    Block& b = g_blocks[i];
    // The type carries the parameter list; no object of it can be made.
    b.type = new CQkTypeDefinition(kCommands[i].name, kCommands[i].name, &kCommands[i].parameters, nullptr, 0, nullptr,
                                   0, CmdRunSetCommand, 1);
    // The page is built on the type, so the type comes first. Only the page is listed here, not
    // the type.
    b.page = new CQkPropertyPageDef(kCmdPageHandler, b.type, nullptr, kHandlers[i]);
    CmdListPage(b.page);
  }
  // Registered after the loop, when all the blocks are filled.
  QkGr2AtExit(QkExitLegacyGraphCommands);
}

void QkExitLegacyGraphCommands() {
  // Undoes the set-up in reverse, each page before the type it was built on. Clearing the block
  // makes a second call harmless, since deleting null does nothing.
  for (int i = kCommandCount - 1; i >= 0; --i) {
    Block& b = g_blocks[i];
    delete b.page;
    delete b.type;
    b = {};
  }
}

// The module's entry in the plug-in's load order.
__attribute__((visibility("hidden"))) void QkInitLegacy2DClass() { QkInitLegacyGraphCommands(); }

// Automatic ends are left to other settings: "@Auto" drops the row, and a number passes through as
// it is.
int16_t QkLegacySkipAuto(uint16_t, uint16_t, std::string* text) { return Is(*text, "@Auto") ? 0 : 1; }

int16_t QkLegacyNoTicksToSolid(uint16_t, uint16_t, std::string* text) {
  // The reverse of the conversion below: the graph shows its own line only where the axes have no
  // ticks, so "With ticks" ends as "None" here.
  return Becomes(text, Is(*text, "No ticks") ? "Solid" : "None");
}

int16_t QkLegacyWithTicksOrNone(uint16_t, uint16_t, std::string* text) {
  // Keeps "With ticks" as written; "No ticks" and all other texts end as "None".
  return Is(*text, "With ticks") ? 1 : Becomes(text, "None");
}

// Both comparison values are 0, so 0 gives "Yes" and another number gives "No", which turns the
// sense of the parameter round.
int16_t QkLegacyZeroToYes(uint16_t legacyId, uint16_t, std::string* text) { return YesFor(legacyId, text, 0, 0); }

// The text is ignored: that the parameter was given is enough to set the side.
int16_t QkLegacyRightUpper(uint16_t, uint16_t, std::string* text) { return Becomes(text, "Right/Upper"); }

// Works as a pair with the next conversion on parameter 3051. A 1 gives "Yes" to the X labels and
// "No" to both sets of Y labels, a 2 does the reverse, a 3 gives "Yes" to all, and a 0 gives "No"
// to all.
int16_t QkLegacyOneOrThreeToYes(uint16_t legacyId, uint16_t, std::string* text) { return YesFor(legacyId, text, 1, 3); }

int16_t QkLegacyTwoOrThreeToYes(uint16_t legacyId, uint16_t, std::string* text) { return YesFor(legacyId, text, 2, 3); }

int16_t QkLegacyNumberFormat(uint16_t legacyId, uint16_t, std::string* text) {
  int16_t v = 0;
  if (!Integer(legacyId, text, &v)) return 0;
  // Numbers outside 1 to 3 fall back to "Decimal", 0 among them.
  return Becomes(text, v == 1 ? "Scientific" : v == 2 ? "Mixed" : v == 3 ? "Auto" : "Decimal");
}

int16_t QkLegacyColumnOrNone(uint16_t legacyId, uint16_t, std::string* text) {
  int16_t v = 0;
  // An unreadable text also ends here, so it cannot disturb the format either.
  if (!Integer(legacyId, text, &v) || v == 0) return 0;  // 0 leaves the number format in force
  return Becomes(text, v == 1 ? "Column" : "None");
}

int16_t QkLegacyOneToAuto(uint16_t, uint16_t, std::string* text) {
  // Compares the text itself, not its number, so "01" does not count. Any other text drops the
  // row, which leaves the decimals given by the companion parameter.
  return *text == "1" ? Becomes(text, "Auto") : 0;
}

// "Number" only says that a companion parameter holds the value, so it must not be written over
// that value. Other words pass unchanged.
int16_t QkLegacySkipNumber(uint16_t, uint16_t, std::string* text) { return Is(*text, "Number") ? 0 : 1; }

// Matches the single character only; a text such as "0.0" is passed on.
int16_t QkLegacySkipZero(uint16_t, uint16_t, std::string* text) { return *text == "0" ? 0 : 1; }

int16_t QkLegacyGroupedBars(uint16_t, uint16_t, std::string* text) {
  // A text that is not the old wording goes on unchanged.
  return Is(*text, "Drawn in Groups") ? Becomes(text, "Grouped") : 1;
}

int16_t QkLegacyColorIndex(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  int16_t v = 0;
  if (!Integer(legacyId, text, &v)) return 0;
  // The palette test comes before the text is written: 15 is still written as a colour, while 16
  // and -1 become "Transparent".
  if (v < 0 || v > 15) return Becomes(text, "Transparent");
  return WrittenByTarget(legacyId, attributeId, text);
}

int16_t QkLegacyIndexToText(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  return WrittenByTarget(legacyId, attributeId, text);  // no range test
}

int16_t QkLegacyFillPattern(uint16_t legacyId, uint16_t, std::string* text) {
  static const char* const kPatterns[] = {"X X", "xxx", "+++", "===", "+++", "===", "| |", "/ /",
                                          ":::", "|||", "\\\\ ", "| |", "___", ":::", "|||", ":::"};
  int16_t v = 0;
  if (!Integer(legacyId, text, &v)) return 0;
  // The codes start at 1 and the table at 0: code 3 takes element 2, "+++", and code 11 takes
  // element 10, two backslashes and a blank. Code 0 and codes above 16 give "Empty". As the colour
  // conversion stops at 15, a code of 16 gives a pattern together with a transparent colour.
  return Becomes(text, v >= 1 && v <= 16 ? kPatterns[v - 1] : "Empty");
}

int16_t QkLegacyEmptyPatterns(uint16_t legacyId, uint16_t, std::string* text) {
  int16_t v = 0;
  // Unlike the other integer conversions, an unreadable text is passed on, so a pattern given by
  // name still reaches the attribute.
  if (!Integer(legacyId, text, &v)) return 1;
  // Codes -1, 0 and 8 to 11 mean no pattern; 7 and 12 lie just outside and keep their text.
  bool empty = v == -1 || v == 0 || (v >= 8 && v <= 11);
  return empty ? Becomes(text, "Empty") : 1;
}

int16_t QkLegacySolidOrTransparent(uint16_t, uint16_t, std::string* text) {
  // "Solid" answers 0, so the colour set by an earlier row stays; another word replaces it. The
  // next three-way cases of "Fill" and "Yes" follow the same scheme.
  return Is(*text, "Solid") ? 0 : Becomes(text, "Transparent");
}

int16_t QkLegacyFillOrEmpty(uint16_t, uint16_t, std::string* text) {
  return Is(*text, "Fill") ? 0 : Becomes(text, "Empty");
}

int16_t QkLegacyYesOrTransparent(uint16_t, uint16_t, std::string* text) {
  return Is(*text, "Yes") ? 0 : Becomes(text, "Transparent");
}

int16_t QkLegacyYesToBrightWhite(uint16_t, uint16_t, std::string* text) {
  // Both outcomes write a text, so here a "No" also replaces whatever the attribute held.
  return Becomes(text, Is(*text, "Yes") ? "Bright White" : "Transparent");
}

int16_t QkLegacyYesOrOneToSolid(uint16_t, uint16_t, std::string* text) {
  // The word is matched in either letter case, the digit exactly.
  return Becomes(text, Is(*text, "Yes") || *text == "1" ? "Solid" : "None");
}

int16_t QkLegacyYesOrNone(uint16_t, uint16_t, std::string* text) {
  return Is(*text, "Yes") ? 0 : Becomes(text, "None");
}

// The text plays no part: giving the parameter at all switches the attribute on.
int16_t QkLegacyAlwaysYes(uint16_t, uint16_t, std::string* text) { return Becomes(text, "Yes"); }

int16_t QkLegacyNonEmptyToYes(uint16_t, uint16_t, std::string* text) {
  // Turns a name into a switch, for attributes that pair a column with a flag saying whether it is
  // used.
  return Becomes(text, text->empty() ? "No" : "Yes");
}

int16_t QkLegacyAutoOrData(uint16_t, uint16_t, std::string* text) {
  // The old words carry an @ that the new ones lack. A text that is neither word drops the row,
  // whereas QkLegacyAutoToAuto passes it on.
  if (Is(*text, "@Auto")) return Becomes(text, "Auto");
  if (Is(*text, "@Data")) return Becomes(text, "Data");
  return 0;
}

int16_t QkLegacyMinimumStep(uint16_t legacyId, uint16_t, std::string* text) {
  // The step is the legacy parameter's 32-bit float, compared in double.
  CQkAttrValue step(legacyId, 0.0f);
  // The parameter's own value record does the reading, so the text is judged by its rules; one it
  // cannot read drops the row.
  if (!step.ReadText(*text)) return 0;
  // The float nearest to 0.01 lies slightly below the double 0.01, so "0.01" itself takes this
  // branch and comes out the same. A step of "0.001" or a negative one is raised to 0.01, and
  // "0.05" keeps its text.
  if (static_cast<double>(step.Float()) < 0.01) *text = "0.01";
  return 1;
}

int16_t QkLegacyAutoToAuto(uint16_t, uint16_t, std::string* text) {
  // Only the automatic word changes; numbers go on as given.
  return Is(*text, "@Auto") ? Becomes(text, "Auto") : 1;
}

// The old text is dropped. The blank at the end belongs to the value and must be kept.
int16_t QkLegacyDataGrid(uint16_t, uint16_t, std::string* text) { return Becomes(text, "DataGrid "); }

int16_t QkLegacyReformat(uint16_t legacyId, uint16_t attributeId, std::string* text) {
  // Like QkLegacyIndexToText, this puts no limit on the number; an unreadable text drops the row.
  return WrittenByTarget(legacyId, attributeId, text);
}
