// The Export Graph dialog: a file name in a folder and a format of the
// export table, kept in step with each other, the chosen format remembered
// for the next time. On OK the active graph view exports its sheet.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The row's extension as a file name ends ("PCT" for PICT, "WPG" for the two
// WordPerfect rows).
std::string QkExportDefaultExtension(int16_t row);
// The active graph-sheet document's title with its last extension replaced
// by the remembered format's ("" for an empty title or none).
std::string QkExportDefaultFileName();
// The 1-based filter index the next dialog opens on (19, the metafile, at
// first); row = index - 1.
int16_t QkGetExportFilterIndex();
void QkSetExportFilterIndex(int16_t index);

class CQkExportGraphDialog : public QDialog {
 public:
  explicit CQkExportGraphDialog(QWidget* parent = nullptr);
  // Runs the dialog (QkRunDialog); on OK the active graph view exports to
  // the chosen file. 1 when the dialog ended with OK.
  int DoModal();

  // What a user does, for the modal driver: choose the type list's entry
  // of a 1-based filter index, type a name, press OK (true when the dialog
  // took it: a name, an existing folder, an overwrite confirmed).
  void ChooseType(int index);
  void TypeName(const std::string& name);
  bool PressOk();
  std::string GetName() const;
  std::string GetPath() const;  // the name in the dialog's folder
  void SetFolder(const std::string& folder);

 protected:
  void accept() override;

 private:
  void OnTypeChanged(int selection);
  void OnTypeFocusLost();
  void FillLists();
  bool nameEdited_ = false;
  bool typeChanged_ = false;
  std::string folder_;
  QLineEdit* name_;
  QListWidget* files_;
  QListWidget* folders_;
  QLabel* folderLabel_;
  QComboBox* types_;
  QComboBox* places_;
};
