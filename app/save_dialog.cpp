#include "app/save_dialog.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/file_kinds.h"

namespace {

#ifdef __WXGTK__
// GTK proposes the base name with the first filter's extension and keeps
// that name when the user picks another filter, so a PNG would land in
// "tank.lbm". Switch the extension with the filter.
void FollowFilter(GObject* object, GParamSpec*, gpointer data)
{
    auto* dialog = static_cast<SaveAsDialog*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
    const wxString current = dialog->GetCurrentName();
    const wxString wanted = NameForSaveFilter(current, dialog->GetFilterIndex());
    if (wanted != current)
        gtk_file_chooser_set_current_name(chooser, wanted.utf8_str());
}
#endif

} // namespace

SaveAsDialog::SaveAsDialog(wxWindow* parent, const wxString& folder, const wxString& baseName)
    : wxFileDialog(parent, "Enter name for saved image", folder, baseName, kSaveWildcard,
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg")
{
#ifdef __WXGTK__
    g_signal_connect(GetHandle(), "notify::filter", G_CALLBACK(FollowFilter), this);
#endif
}

SaveAsDialog::~SaveAsDialog()
{
#ifdef __WXGTK__
    // The chooser outlives this object by a moment while the toolkit takes
    // it down; it must not call back into a half-destroyed dialog.
    g_signal_handlers_disconnect_by_data(GetHandle(), this);
#endif
}

wxString SaveAsDialog::GetCurrentName() const
{
#ifdef __WXGTK__
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(GetHandle()));
    const wxString result = name ? wxString::FromUTF8(name) : wxString();
    g_free(name);
    return result;
#else
    return GetFilename();
#endif
}
