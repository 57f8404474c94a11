pragma Singleton
import QtQuick
import Korvana.Account

// The service's legal documents as blocks: heading, subheading, paragraph, bold (a bold prefix and
// the text) and list (a bulleted item).
QtObject {
    readonly property var terms: [{
            "kind": "heading",
            "text": "Terms of Service"
        }, {
            "kind": "subheading",
            "text": "Effective Date: September 7, 2025"
        }, {
            "kind": "paragraph",
            "text": "These terms govern your use of the Korvana application and its services. Please read them carefully."
        }, {
            "kind": "heading",
            "text": "1. Acceptance of Terms"
        }, {
            "kind": "paragraph",
            "text": "By creating an account or using Korvana you agree to these terms. If you do not agree, do not use the service."
        }, {
            "kind": "heading",
            "text": "2. User Accounts"
        }, {
            "kind": "paragraph",
            "text": "You sign in with your Google account and keep your profile accurate. You are responsible for all activity under your account."
        }, {
            "kind": "heading",
            "text": "3. Use of the Service"
        }, {
            "kind": "list",
            "text": "Use the service only for your personal exam preparation."
        }, {
            "kind": "list",
            "text": "Do not share paid content or your account with others."
        }, {
            "kind": "heading",
            "text": "4. Intellectual Property"
        }, {
            "kind": "paragraph",
            "text": "Questions, notes, videos and other content belong to Korvana or its licensors and may not be copied or redistributed."
        }, {
            "kind": "heading",
            "text": "5. Disclaimer"
        }, {
            "kind": "paragraph",
            "text": "The service is offered as it is. We work for accuracy but do not guarantee exam results or that content is free of errors."
        }, {
            "kind": "heading",
            "text": "6. User Conduct"
        }, {
            "kind": "paragraph",
            "text": "Be respectful in reviews and reports. Do not misuse the service, attempt to break its security or disturb other users."
        }, {
            "kind": "heading",
            "text": "7. Termination"
        }, {
            "kind": "paragraph",
            "text": "We may suspend accounts that break these terms. You may stop using the service and ask for your account to be deleted at any time."
        }, {
            "kind": "heading",
            "text": "8. Limitation of Liability"
        }, {
            "kind": "paragraph",
            "text": "To the extent the law allows, Korvana is not liable for indirect losses arising from the use of the service."
        }, {
            "kind": "heading",
            "text": "9. Governing Law"
        }, {
            "kind": "paragraph",
            "text": "These terms are governed by the laws of Nepal."
        }, {
            "kind": "heading",
            "text": "10. Changes to Terms"
        }, {
            "kind": "paragraph",
            "text": "We may update these terms and will show the new effective date. Continued use means you accept the changes."
        }, {
            "kind": "heading",
            "text": "11. Contact Us"
        }, {
            "kind": "bold",
            "bold": "Questions?",
            "text": "Reach us through Contact us on the sign-in screen."
        }]

    readonly property var privacy: [{
            "kind": "heading",
            "text": "Privacy Policy"
        }, {
            "kind": "subheading",
            "text": "Effective Date: September 7, 2025"
        }, {
            "kind": "paragraph",
            "text": "This policy explains what Korvana collects, why, and the choices you have."
        }, {
            "kind": "heading",
            "text": "1. Information We Collect"
        }, {
            "kind": "subheading",
            "text": "A. Personal Data"
        }, {
            "kind": "paragraph",
            "text": "Your name, e-mail address, phone number, date of birth, gender, location and education details you give during onboarding."
        }, {
            "kind": "subheading",
            "text": "B. User Activity Data"
        }, {
            "kind": "paragraph",
            "text": "Practice answers, exam attempts, screens visited and the device you use, to keep your progress and improve the service."
        }, {
            "kind": "subheading",
            "text": "C. Data from Third-Party Services"
        }, {
            "kind": "paragraph",
            "text": "Your Google account's name, e-mail address and picture when you sign in with Google."
        }, {
            "kind": "heading",
            "text": "2. How We Use Your Information"
        }, {
            "kind": "list",
            "text": "To run your account and keep your progress."
        }, {
            "kind": "list",
            "text": "To suggest courses matching your interests."
        }, {
            "kind": "list",
            "text": "To answer your support requests."
        }, {
            "kind": "heading",
            "text": "3. Disclosure of Your Information"
        }, {
            "kind": "paragraph",
            "text": "We do not sell your data. We share it only with providers that run the service for us, or when the law requires it."
        }, {
            "kind": "heading",
            "text": "4. Data Security"
        }, {
            "kind": "paragraph",
            "text": "Data travels encrypted and each user can read only their own records."
        }, {
            "kind": "heading",
            "text": "5. Data Retention & Deletion"
        }, {
            "kind": "paragraph",
            "text": "We keep your data while your account exists. Deleting your account removes your profile and account data."
        }, {
            "kind": "heading",
            "text": "6. Children's Privacy"
        }, {
            "kind": "paragraph",
            "text": "The service is meant for users of 16 years and older."
        }, {
            "kind": "heading",
            "text": "7. Changes to This Privacy Policy"
        }, {
            "kind": "paragraph",
            "text": "We will show the new effective date whenever this policy changes."
        }, {
            "kind": "heading",
            "text": "8. Contact Us"
        }, {
            "kind": "bold",
            "bold": "Privacy questions?",
            "text": "Reach us through Contact us on the sign-in screen."
        }]
}
