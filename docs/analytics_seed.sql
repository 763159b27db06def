-- Demonstration data for the analytics page's screenshots: 240 consenting
-- subscribers, three campaigns sent in the last ten days with their delivery
-- logs and provider events spread over days and hours, one scheduled and one
-- draft campaign. Run on a database whose tables the application created.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 240)
INSERT INTO subscribers (created_at, updated_at, email, name, consent_given, consent_date)
SELECT datetime('now', '-60 days'), datetime('now', '-60 days'), 'reader' || i || '@example.org',
       'Reader ' || i, 1, datetime('now', '-60 days') FROM n;

INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, sent_at, from_email) VALUES
  (datetime('now', '-12 days'), datetime('now', '-2 days'), 'December Newsletter', 'News', '<p>Hi</p>', 'sent',
   strftime('%Y-%m-%d %H:%M:%f000', 'now', '-2 days'), 'news@example.org'),
  (datetime('now', '-12 days'), datetime('now', '-5 days'), 'Winter Appeal', 'Appeal', '<p>Hi</p>', 'sent',
   strftime('%Y-%m-%d %H:%M:%f000', 'now', '-5 days'), 'news@example.org'),
  (datetime('now', '-12 days'), datetime('now', '-9 days'), 'Volunteer Evening', 'Join us', '<p>Hi</p>', 'sent',
   strftime('%Y-%m-%d %H:%M:%f000', 'now', '-9 days'), 'news@example.org'),
  (datetime('now', '-1 days'), datetime('now', '-1 days'), 'New Year Greetings', 'Greetings', '<p>Hi</p>',
   'scheduled', NULL, 'news@example.org'),
  (datetime('now', '-1 days'), datetime('now', '-1 days'), 'Spring Plans', 'Draft', '<p>Hi</p>', 'draft', NULL,
   NULL);

-- One log per subscriber and sent campaign; the subscriber's number decides how far it got.
INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, sendgrid_message_id, status,
                           timestamp, error_message)
SELECT c.sent_at, c.sent_at, c.id, s.id, 'seed-' || c.id || '-' || s.id,
       CASE WHEN (s.id + c.id) % 25 = 0 THEN 'bounced'
            WHEN (s.id * c.id) % 7 = 0 THEN 'clicked'
            WHEN (s.id + 2 * c.id) % 3 = 0 THEN 'opened'
            ELSE 'delivered' END,
       c.sent_at,
       CASE WHEN (s.id + c.id) % 25 = 0 THEN '550 5.1.1 Mailbox does not exist' END
FROM campaigns c, subscribers s WHERE c.status = 'sent';

-- Events as the provider reports them, hours after the send.
INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, event_type, event_timestamp, email,
                          sg_event_id, sg_message_id, bounce_type, bounce_reason)
SELECT d.timestamp, d.timestamp, d.campaign_id, d.subscriber_id, t.type,
       strftime('%Y-%m-%d %H:%M:%f000', d.timestamp,
                '+' || ((d.subscriber_id * 37 + d.campaign_id * 11 + t.lag) % 60) || ' hours'),
       s.email, 'poll_seed_' || t.type || '_' || d.id, d.sendgrid_message_id,
       CASE WHEN t.type = 'bounce' THEN 'hard' END,
       CASE WHEN t.type = 'bounce' THEN d.error_message END
FROM delivery_logs d
JOIN subscribers s ON s.id = d.subscriber_id
JOIN (SELECT 'delivered' AS type, 0 AS lag UNION ALL SELECT 'open', 3 UNION ALL SELECT 'click', 4
      UNION ALL SELECT 'bounce', 0) t
  ON (t.type = 'delivered' AND d.status IN ('delivered', 'opened', 'clicked'))
  OR (t.type = 'open' AND d.status IN ('opened', 'clicked'))
  OR (t.type = 'click' AND d.status = 'clicked')
  OR (t.type = 'bounce' AND d.status = 'bounced');
