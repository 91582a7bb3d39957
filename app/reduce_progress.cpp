/*
 * Runs the Reduce command on a worker thread while the calling thread waits, shows progress and
 * passes on Cancel. Three atomics link them: stop goes to the worker, permille and finished come
 * back. The result and a caught exception are plain variables, read only after the join. The
 * worker refers to locals of this function, so it must end before the function returns.
 */
#include "app/reduce_progress.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include <wx/progdlg.h>

CommandResult ReduceWithProgress(wxWindow* parent, const wxImage& picture, int marginX, int marginY,
                                 CommandContext context)
{
    GamePalette palette; // the worker's own
    // The context is a copy, but its palette pointer still leads to the caller's palette until it
    // is redirected here.
    if (context.palette)
    {
        palette = *context.palette;
        context.palette = &palette;
    }
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<int> permille{0};
    context.control.stop = &stop;
    context.control.progress = [&permille](double part) { permille = static_cast<int>(part * 1000); };
    CommandResult result;
    std::exception_ptr failure;
    // The worker reads the pixels through an image of its own, since the
    // toolkit counts an image's references without atomics.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    unsigned char* const pixels = picture.IsOk() ? picture.GetData() : nullptr;
    auto work = [&] {
        try
        {
            // The flag true makes the image borrow the pixels, neither copying nor freeing them,
            // so picture must stay unchanged until the join.
            const wxImage own = pixels ? wxImage(w, h, pixels, true) : wxImage();
            result = ApplyPictureCommand(PictureCommand::Reduce, own, marginX, marginY, context);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        // Set last, after success and failure alike; otherwise the waiting loop would never end.
        finished = true;
    };
    std::thread worker;
    try
    {
        worker = std::thread(work);
    }
    catch (const std::system_error&)
    {
        // finished is then already true, so the loop and the join are passed over.
        work(); // no thread to be had: the window waits
    }
    // A unit is done before the dialog would show.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<wxProgressDialog> progress;
    while (!finished)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        if (!progress && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(400))
            progress.reset(new wxProgressDialog(_("Reduce colors"), _("Searching for the colors that look nearest..."),
                                                1000, parent,
                                                wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME |
                                                    wxPD_REMAINING_TIME));
        // Capped at 999, since reaching the dialog's maximum of 1000 would put it in its completed
        // state while the worker still runs.
        if (progress && !stop && !progress->Update(std::min(999, permille.load())))
            stop = true;
    }
    if (worker.joinable())
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
