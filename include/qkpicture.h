// Inserting pictures: the Insert Picture dialog over a picture object, the
// embedding of a picture file in a new container item, and the rendering of
// the system's own image files.
#pragma once

#include <cstdint>

#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "qkgsys.h"
#include "win/win.h"

class CGraphView;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// The dialog's template id and help id.
inline constexpr int kQkInsertPictureTemplate = 2109;
inline constexpr int kQkInsertPictureHelp = 42347;

// "Insert Picture": a file page (name, files, type list, folders), a fill
// page and a position page, switched by the checkable buttons 2000-2002.
// Every control's object name is its template id. The picture object and
// its attribute object are held while the dialog lives.
class CQkImportPictureDialog : public QDialog {
 public:
  // The type list's pairs come from the filter text: (description,
  // pattern) texts, each ended by a zero byte, the list by an empty text.
  CQkImportPictureDialog(const char* filterList, QWidget* parent = nullptr);
  ~CQkImportPictureDialog() override;

  // The whole insertion: the modal run, and on OK the insertion, the
  // dialog coming back while an OK did not insert. 1 when a picture was
  // inserted, else 2 (also on a setup failure, reported with 75).
  int RunInsert(CQkGraphObject* picture, CQkCmdObject* attributes);
  // With flag 0: runs the dialog again as long as OK was pressed and the
  // insertion failed; 1 when a picture was inserted in the end.
  int RunUntilInserted(int16_t flag);
  // The chosen file through QkEmbedPicture under a progress caption; 1
  // inserted, 0 not.
  int InsertSelectedPicture();
  // 0 file specification, 1 fill, 2 position.
  void ShowPage(int page);
  int GetCurrentPage() const { return page_; }

  // The picture object and its attribute object (held), whose values the
  // controls then show.
  void SetObjects(CQkGraphObject* picture, CQkCmdObject* attributes);
  // The control of the attribute gets the value of the text (as a script
  // writes it); 0 for an attribute the dialog does not show or a text that
  // does not read.
  int SetAttributeText(uint16_t id, const std::string& text);
  // The controls' values from the attributes, and back (OK); false when a
  // field does not convert.
  void LoadFields();
  bool SaveFields();

  // The chosen file: the folder shown and the name field; the type list's
  // filter index (1-based); the path.
  void SetDirectory(const std::string& directory);
  std::string GetDirectory() const;
  void SetFileName(const std::string& name);
  int GetFilterIndex() const;
  void SetFilterIndex(int index);
  std::string GetPathName() const;
  // The n-th pair's description (0-based); "" past the end.
  std::string GetFilterDescription(int n) const;
  int GetModalResult() const { return modalResult_; }
  // A control by its template id.
  QWidget* Control(int id) const;

 private:
  void BuildFilePage(QWidget* page);
  void BuildFillPage(QWidget* page);
  void BuildPositionPage(QWidget* page);
  void ListFiles();
  int RunModal();
  // One exchange row's control(s) show the value.
  void ShowValue(const void* row, CQkAttrValue& value);

  std::vector<std::pair<std::string, std::string>> filters_;
  UtlRef<CQkGraphObject> picture_;
  UtlRef<CQkCmdObject> attributes_;
  QStackedWidget* pages_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  std::set<uint16_t> loaded_;  // the rows the attribute object showed
  std::string directory_;
  int page_ = 0;
  int modalResult_ = 0;
};

// Embeds the picture file in a new container item of the picture object's
// document and attaches it with its size: row 0 identifies the file. The
// attribute object may be null (the picture object's is taken). 1 when the
// picture was attached.
int QkEmbedPicture(CQkGraphObject* picture, CQkCmdObject* attributes, int16_t row, const char* path);

// The system's own image file drawn through the view's sheet surface into
// a metafile on a page of 9 x 6.854 inches (portrait: 6.854 x 9), upright;
// its HIMETRIC size goes to *width and *height. 0 on failure.
HMETAFILE QkRenderImageFile(CGraphView* view, const char* path, int16_t portrait, int32_t* width, int32_t* height);
// The image-file renderer (the graphics-output library's RENDERIMAGEFILE):
// draws the file through the current drawing surface; 1 when it drew.
// Without one set, none is available on this system: 10246 and 0.
using QkImageFileRenderer = int (*)(const char* path, int16_t mode, double x, double y, double height,
                                    int16_t portrait);
QkImageFileRenderer QkSetImageFileRenderer(QkImageFileRenderer renderer);  // gives the previous one
