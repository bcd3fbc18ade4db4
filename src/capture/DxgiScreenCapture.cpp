#include "capture/DxgiScreenCapture.h"

#include "capture/BgraLuminance.h"
#include "capture/WindowsDesktop.h"

#include <d3d11.h>
#include <dxgi1_2.h>
#include <windows.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace capture
{

namespace
{
QString Hex(HRESULT result)
{
    return QStringLiteral("0x%1").arg(static_cast<unsigned long>(result), 8, 16, QLatin1Char('0'));
}

QRect ToQRect(const RECT &r)
{
    return {QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top)};
}

// How long the first picture of a new duplication may take; afterwards a grab never waits.
constexpr UINT FirstFrameMs = 500;
} // namespace

struct DxgiScreenCapture::Duplication
{
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<IDXGIOutputDuplication> duplication;
    ComPtr<ID3D11Texture2D> desktop; // the last desktop picture, kept on the graphics card
    ComPtr<ID3D11Texture2D> staging; // the grabbed square, readable by the processor
    QSize stagingSize;
    QRect output; // the duplicated monitor in desktop coordinates
    bool haveFrame = false;
    QString unusable;

    void Reset()
    {
        staging.Reset();
        stagingSize = {};
        desktop.Reset();
        duplication.Reset();
        context.Reset();
        device.Reset();
        output = {};
        haveFrame = false;
    }

    // The monitor whose desktop area holds point, with its adapter.
    bool FindOutput(const QPoint &point, ComPtr<IDXGIAdapter1> &adapter, ComPtr<IDXGIOutput> &out)
    {
        ComPtr<IDXGIFactory1> factory;
        if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&factory))))
        {
            unusable = QStringLiteral("DXGI is not available");
            return false;
        }
        for (UINT a = 0; factory->EnumAdapters1(a, &adapter) != DXGI_ERROR_NOT_FOUND; ++a)
            for (UINT o = 0; adapter->EnumOutputs(o, &out) != DXGI_ERROR_NOT_FOUND; ++o)
            {
                DXGI_OUTPUT_DESC desc;
                if (SUCCEEDED(out->GetDesc(&desc)) && desc.AttachedToDesktop &&
                    ToQRect(desc.DesktopCoordinates).contains(point))
                {
                    if (desc.Rotation != DXGI_MODE_ROTATION_IDENTITY &&
                        desc.Rotation != DXGI_MODE_ROTATION_UNSPECIFIED)
                    {
                        unusable = QStringLiteral("the monitor is rotated");
                        return false;
                    }
                    output = ToQRect(desc.DesktopCoordinates);
                    return true;
                }
            }
        return false;
    }

    // Duplicates the monitor under point; an empty string when it worked, else why not (and
    // unusable set when it will never work here).
    QString Open(const QPoint &point)
    {
        Reset();
        ComPtr<IDXGIAdapter1> adapter;
        ComPtr<IDXGIOutput> out;
        if (!FindOutput(point, adapter, out))
            return unusable.isEmpty() ? QStringLiteral("no monitor shows the guide's centre")
                                      : unusable;
        HRESULT hr = D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr,
                                       0, D3D11_SDK_VERSION, &device, nullptr, &context);
        if (FAILED(hr))
            return unusable = QStringLiteral("no Direct3D 11 device (%1)").arg(Hex(hr));
        ComPtr<IDXGIOutput1> out1;
        if (FAILED(out.As(&out1)))
            return unusable = QStringLiteral("this Windows has no desktop duplication");
        hr = out1->DuplicateOutput(device.Get(), &duplication);
        if (hr == E_ACCESSDENIED || hr == DXGI_ERROR_SESSION_DISCONNECTED)
            return QStringLiteral("the workstation is locked or Windows shows a permission prompt");
        if (FAILED(hr))
            return unusable = QStringLiteral("desktop duplication refused (%1)").arg(Hex(hr));
        DXGI_OUTDUPL_DESC desc;
        duplication->GetDesc(&desc);
        if (desc.ModeDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM)
            return unusable = QStringLiteral("the desktop's pixel format cannot be read");
        return {};
    }

    bool EnsureStaging(const QSize &size)
    {
        if (staging && stagingSize == size)
            return true;
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = static_cast<UINT>(size.width());
        desc.Height = static_cast<UINT>(size.height());
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        staging.Reset();
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging)))
            return false;
        stagingSize = size;
        return true;
    }

    // Keeps the newest desktop picture in `desktop`; an empty string when there is one.
    QString TakeNewFrame()
    {
        DXGI_OUTDUPL_FRAME_INFO info;
        ComPtr<IDXGIResource> resource;
        const HRESULT hr =
            duplication->AcquireNextFrame(haveFrame ? 0 : FirstFrameMs, &info, &resource);
        if (hr == DXGI_ERROR_WAIT_TIMEOUT)
            // Nothing new on the monitor: the kept picture is still what it shows.
            return haveFrame ? QString() : QStringLiteral("waiting for the first picture");
        if (hr == DXGI_ERROR_ACCESS_LOST)
        {
            Reset();
            return QStringLiteral("the display changed: reading again");
        }
        if (FAILED(hr))
        {
            Reset();
            return QStringLiteral("the desktop picture was not handed over (%1)").arg(Hex(hr));
        }
        ComPtr<ID3D11Texture2D> texture;
        resource.As(&texture);
        if (texture && !desktop)
        {
            D3D11_TEXTURE2D_DESC desc;
            texture->GetDesc(&desc);
            desc.Usage = D3D11_USAGE_DEFAULT;
            desc.BindFlags = 0;
            desc.CPUAccessFlags = 0;
            desc.MiscFlags = 0;
            device->CreateTexture2D(&desc, nullptr, &desktop);
        }
        if (texture && desktop)
        {
            context->CopyResource(desktop.Get(), texture.Get());
            haveFrame = true;
        }
        duplication->ReleaseFrame();
        return haveFrame ? QString() : QStringLiteral("the desktop picture could not be kept");
    }

    bool ReadSquare(const QRect &area, focus::FocusImage &image)
    {
        if (!EnsureStaging(area.size()))
            return false;
        const QPoint from = area.topLeft() - output.topLeft();
        D3D11_BOX box = {static_cast<UINT>(from.x()),
                         static_cast<UINT>(from.y()),
                         0,
                         static_cast<UINT>(from.x() + area.width()),
                         static_cast<UINT>(from.y() + area.height()),
                         1};
        context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, desktop.Get(), 0, &box);
        D3D11_MAPPED_SUBRESOURCE mapped;
        if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped)))
            return false;
        image = focus::FocusImage(area.width(), area.height());
        BgraToLuminance(static_cast<const std::uint8_t *>(mapped.pData), mapped.RowPitch, image);
        context->Unmap(staging.Get(), 0);
        return true;
    }
};

DxgiScreenCapture::DxgiScreenCapture() : m_dxgi(std::make_unique<Duplication>())
{
    // Tried on the primary monitor at once, so that a machine without duplication is known
    // before the first reading.
    // After a passing problem it is opened again on the first grab; once unusable, the
    // device is not kept.
    if (!m_dxgi->Open(QPoint(0, 0)).isEmpty())
        m_dxgi->Reset();
}

DxgiScreenCapture::~DxgiScreenCapture() = default;

bool DxgiScreenCapture::Usable() const
{
    return m_dxgi->unusable.isEmpty();
}

QString DxgiScreenCapture::Problem() const
{
    return m_dxgi->unusable;
}

QString DxgiScreenCapture::Method()
{
    return QStringLiteral("DXGI Desktop Duplication");
}

CapturedFrame DxgiScreenCapture::Grab(const QRect &devicePixels)
{
    CapturedFrame frame;
    frame.method = Method();
    Duplication &d = *m_dxgi;
    const QPoint centre = devicePixels.center();
    if (Usable() && (!d.duplication || !d.output.contains(centre)))
        frame.problem = d.Open(centre);
    if (!Usable())
    {
        frame.problem = d.unusable;
        return frame;
    }
    if (frame.problem.isEmpty())
        frame.problem = d.TakeNewFrame();
    if (!frame.problem.isEmpty())
        return frame;
    const QRect area = devicePixels.intersected(d.output);
    if (area.isEmpty())
    {
        frame.fault = GrabFault::OffScreen;
        return frame;
    }
    if (!d.ReadSquare(area, frame.image))
    {
        frame.image = {};
        frame.problem = QStringLiteral("the graphics card did not hand over the picture");
        return frame;
    }
    frame.area = area;
    frame.ok = true;
    return frame;
}

} // namespace capture
